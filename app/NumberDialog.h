#pragma once

#include <QString>
#include <functional>
#include <vector>

class QWidget;

// A small modal dialog of labelled numbers, for the curvature scale's manual
// bound and the continuity thresholds.
struct NumberField {
    QString label;       // e.g. "min:"
    QString objectName;  // of the line edit, for tests
    double value;        // shown at the start, replaced by the entry on OK
};

// True when OK was pressed; `fields` then hold the numbers entered. Numbers
// are read as in the side files (a point, or a comma, before the decimals);
// OK is enabled only while every entry is a finite number and `valid` accepts them.
bool askForNumbers(QWidget* parent, const QString& title, std::vector<NumberField>& fields,
                   const std::function<bool(const std::vector<double>&)>& valid);
