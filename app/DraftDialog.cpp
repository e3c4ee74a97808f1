/*
 * Runs the modal dialog for the draft settings. The fields start from `settings`, which is written
 * only after OK, so a cancelled dialog leaves it untouched. Signal handlers keep the direction box
 * and the three numbers in step, and the `check` lambda both reads the fields and enables OK only
 * while they make a usable choice.
 */
#include "app/DraftDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <cmath>

#include "analysis/DraftAngle.h"

namespace {

QString uiText(const char* text) { return QApplication::translate("MainWindow", text, nullptr); }

bool readNumber(QString text, double* value)
{
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    *value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(*value);
}

// The choices of the direction box, in this order.
enum PullChoice { PullX, PullY, PullZ, PullView, PullNumbers };

}  // namespace

bool askForDraftSettings(QWidget* parent, const double viewDirection[3], DraftSettings& settings)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(uiText("Draft Angle"));
    auto* form = new QFormLayout(&dialog);
    auto* direction = new QComboBox(&dialog);
    direction->setObjectName(QStringLiteral("pullDirection"));
    direction->addItems({uiText("X"), uiText("Y"), uiText("Z"), uiText("View direction"), uiText("Numbers")});
    form->addRow(uiText("pull direction:"), direction);
    QLineEdit* component[3];
    const char* names[3] = {"pullX", "pullY", "pullZ"};
    const char* labels[3] = {"x:", "y:", "z:"};
    for (int c = 0; c < 3; ++c) {
        component[c] = new QLineEdit(QString::number(settings.pull[c], 'g', 10), &dialog);
        component[c]->setObjectName(QString::fromLatin1(names[c]));
        form->addRow(uiText(labels[c]), component[c]);
    }
    auto* reversed = new QCheckBox(uiText("Reversed"), &dialog);
    reversed->setObjectName(QStringLiteral("pullReversed"));
    reversed->setChecked(settings.reversed);
    form->addRow(reversed);
    auto* threshold = new QLineEdit(QString::number(settings.threshold, 'g', 10), &dialog);
    threshold->setObjectName(QStringLiteral("draftThreshold"));
    form->addRow(uiText("threshold (degrees):"), threshold);
    auto* ramp = new QCheckBox(uiText("Continuous ramp"), &dialog);
    ramp->setObjectName(QStringLiteral("draftRamp"));
    ramp->setChecked(settings.ramp);
    form->addRow(ramp);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    // The axes and the view direction fill the numbers in; typing numbers chooses them.
    const double axes[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {viewDirection[0], viewDirection[1], viewDirection[2]}};
    // setText emits textChanged, whose handler would switch the box to Numbers; the flag tells
    // filled-in text from typed text.
    bool filling = false;
    QObject::connect(direction, QOverload<int>::of(&QComboBox::currentIndexChanged), &dialog, [&](int choice) {
        if (choice < PullX || choice > PullView)
            return;
        filling = true;
        for (int c = 0; c < 3; ++c)
            component[c]->setText(QString::number(axes[choice][c], 'g', 10));
        filling = false;
    });
    // These live outside `check` because its last run leaves in them the values that are stored
    // after OK.
    double pull[3], degrees = 0;
    auto check = [&] {
        bool ok = readNumber(threshold->text(), &degrees) && degrees > 0 && degrees < 90;
        // readNumber stands before `&& ok` so that every component is read even when an earlier
        // field failed.
        for (int c = 0; c < 3; ++c)
            ok = readNumber(component[c]->text(), &pull[c]) && ok;
        // A zero vector has no direction and could not be divided by its length below.
        ok = ok && (pull[0] != 0 || pull[1] != 0 || pull[2] != 0);
        buttons->button(QDialogButtonBox::Ok)->setEnabled(ok);
    };
    for (int c = 0; c < 3; ++c)
        QObject::connect(component[c], &QLineEdit::textChanged, &dialog, [&] {
            if (!filling)
                direction->setCurrentIndex(PullNumbers);
            check();
        });
    QObject::connect(threshold, &QLineEdit::textChanged, &dialog, check);
    // The box starts at the axis the pull is along, else at the numbers.
    int start = PullNumbers;
    // (0, 0, 2) starts at Z, but (0, 0, -1) at the numbers, since only positive components count.
    // The view direction is not recognised here.
    for (int a = PullX; a <= PullZ; ++a)
        if (settings.pull[a] > 0 && settings.pull[(a + 1) % 3] == 0 && settings.pull[(a + 2) % 3] == 0)
            start = a;
    {
        filling = true;
        // Moving to an axis rewrites the fields through the handler above, so (0, 0, 2) then shows
        // as 0, 0, 1.
        direction->setCurrentIndex(start);
        filling = false;
    }
    // Sets the state of OK for the starting values, as the handlers may not have run yet.
    check();
    if (dialog.exec() != QDialog::Accepted)
        return false;
    check();
    // Stored as a unit vector: 0, 3, 4 becomes (0, 0.6, 0.8). The reversal stays a separate flag
    // and does not negate it.
    const double length = std::sqrt(pull[0] * pull[0] + pull[1] * pull[1] + pull[2] * pull[2]);
    for (int c = 0; c < 3; ++c)
        settings.pull[c] = pull[c] / length;
    settings.reversed = reversed->isChecked();
    settings.threshold = degrees;
    settings.ramp = ramp->isChecked();
    return true;
}
