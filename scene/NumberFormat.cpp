/*
 * Sets the numeric locale process-wide, so a later setlocale call can undo it.
 */
#include "scene/NumberFormat.h"

#include <clocale>

void useCNumberFormat() { std::setlocale(LC_NUMERIC, "C"); }
