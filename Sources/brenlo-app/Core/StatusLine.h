#pragma once

#include <QString>

namespace brenlo_app {

/// How an action ended, as its page shows it: the text, and whether the
/// action succeeded. Pages colour the line by `succeeded`, never by its text.
struct StatusLine {
    QString text;
    bool succeeded = false;

    friend bool operator==(const StatusLine&, const StatusLine&) = default;
};

} // namespace brenlo_app
