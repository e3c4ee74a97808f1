#pragma once

class QWidget;
struct DraftSettings;

// View > Draft Angle...: the pull direction (X, Y, Z, the current view
// direction or three numbers), reversed or not, the threshold in degrees and
// bands or a continuous ramp. `viewDirection` is the direction towards the
// viewer in object coordinates, unit. True when OK was pressed; `settings`
// then hold the choice.
bool askForDraftSettings(QWidget* parent, const double viewDirection[3], DraftSettings& settings);
