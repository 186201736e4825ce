#pragma once

#include "WidgetLookup.h"
#include "brenlo-app/Widgets/RowList.h"

#include <QStringList>

namespace brenlo_app {

/// The rows of the long list named `name`, as its model reads them out:
/// each row's texts joined by two spaces, its lines by line feeds.
inline QStringList rowsOf(const QObject& root, const char* name) {
    const auto* rows = child<RowList>(root, name)->rows();
    QStringList texts;
    for (int row = 0; row < rows->rowCount(); ++row) {
        texts << rows->index(row).data().toString();
    }
    return texts;
}

} // namespace brenlo_app
