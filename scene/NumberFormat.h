#pragma once

// Every file is read, and every line printed, in the C library's "C" number
// format ("0.5"), whatever the user's locale. On Linux, creating the Qt
// application object switches the C library to the user's locale, under which
// scanf reads "0.5" as 0 where the decimal mark is a comma; a program calls this
// right after creating its Qt application object. Only the numeric category is
// reset: character classes stay the user's, and text in Qt widgets follows the
// user's locale through QLocale, which this does not touch.
void useCNumberFormat();
