/*
 * Strings print in quotes, lists in braces and status lines with their outcome, as in {"a", "b"}
 * or "Done" (succeeded).
 */
#pragma once

#include "brenlo-app/Core/StatusLine.h"

#include <QString>
#include <QStringList>

#include <ostream>

// Lets GoogleTest print Qt texts as text in its failure messages.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QStringList& texts, std::ostream* out) {
    *out << '{';
    for (qsizetype index = 0; index < texts.size(); ++index) {
        *out << (index == 0 ? "" : ", ");
        PrintTo(texts[index], out);
    }
    *out << '}';
}

namespace brenlo_app {

inline void PrintTo(const StatusLine& status, std::ostream* out) {
    // The overload for text is found through the argument's type, since this function's name hides
    // the global ones.
    PrintTo(status.text, out);
    *out << (status.succeeded ? " (succeeded)" : " (failed)");
}

} // namespace brenlo_app
