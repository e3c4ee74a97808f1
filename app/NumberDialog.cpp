/*
 * Builds a modal form with one line edit per field. Each text change re-reads the entries and
 * enables or disables OK; the caller's fields are written only after OK, so Cancel leaves them
 * untouched.
 */
#include "app/NumberDialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

namespace {

bool readNumber(QString text, double* value)
{
    // "1,5" reads as 1.5, but "1,000.5" becomes "1.000.5" and is refused: there is no grouping of
    // thousands.
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    *value = text.trimmed().toDouble(&ok);  // the C locale whatever the user's one
    return ok && std::isfinite(*value);
}

}  // namespace

bool askForNumbers(QWidget* parent, const QString& title, std::vector<NumberField>& fields,
                   const std::function<bool(const std::vector<double>&)>& valid)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(title);
    auto* form = new QFormLayout(&dialog);
    std::vector<QLineEdit*> edits;
    for (const NumberField& f : fields) {
        auto* edit = new QLineEdit(QString::number(f.value, 'g', 10), &dialog);
        edit->setObjectName(f.objectName);
        form->addRow(f.label, edit);
        edits.push_back(edit);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    std::vector<double> values(fields.size());
    auto check = [&] {
        bool ok = true;
        // readNumber stands before `&& ok` so that a bad entry does not stop the later ones from
        // being read. `valid` runs only once all have parsed.
        for (size_t i = 0; i < edits.size(); ++i)
            ok = readNumber(edits[i]->text(), &values[i]) && ok;
        buttons->button(QDialogButtonBox::Ok)->setEnabled(ok && valid(values));
    };
    for (QLineEdit* edit : edits)
        QObject::connect(edit, &QLineEdit::textChanged, &dialog, check);
    check();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    check();
    for (size_t i = 0; i < fields.size(); ++i)
        fields[i].value = values[i];
    return true;
}
