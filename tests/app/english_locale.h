#pragma once

#include <QLocale>

#include "support/default_locale.h"

namespace tarnix::testing {

// Texts in English with its digit grouping, whatever the machine's locale,
// for Qt's formats and ICU's alike, for as long as the object lives.
struct English {
    English() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    ~English() { QLocale::setDefault(before); }
    English(const English&) = delete;
    English& operator=(const English&) = delete;
    QLocale before;
    DefaultLocale icu{"en_US"};
};

} // namespace tarnix::testing
