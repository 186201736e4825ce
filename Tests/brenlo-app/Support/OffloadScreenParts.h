#pragma once

#include "WidgetLookup.h"
#include "brenlo-app/Widgets/Components.h"
#include "brenlo-app/Widgets/Offload/FormatSheet.h"
#include "brenlo-app/Widgets/Offload/OffloadProgressPage.h"
#include "brenlo-app/Widgets/Offload/OffloadResultPage.h"
#include "brenlo-app/Widgets/Offload/OffloadScreen.h"
#include "brenlo-app/Widgets/Offload/OffloadSetupPage.h"

#include <QStringList>

#include <initializer_list>
#include <vector>

namespace brenlo_app {

// The Offload screen's view model, pages and erase sheet, by their names.

inline OffloadViewModel* viewModelOf(const OffloadScreen& screen) {
    return child<OffloadViewModel>(screen, "viewModel");
}
inline OffloadSetupPage* setupPageOf(const OffloadScreen& screen) {
    return child<OffloadSetupPage>(screen, "setupPage");
}
inline OffloadProgressPage* progressPageOf(const OffloadScreen& screen) {
    return child<OffloadProgressPage>(screen, "progressPage");
}
inline OffloadResultPage* resultPageOf(const OffloadScreen& screen) {
    return child<OffloadResultPage>(screen, "resultPage");
}
inline FormatSheet* formatSheetOf(const OffloadScreen& screen) {
    return child<FormatSheet>(screen, "formatSheet");
}

/// The texts of the labels named `names`, in that order.
inline QStringList textsOf(const QWidget& page, std::initializer_list<const char*> names) {
    QStringList texts;
    for (const auto* name : names) {
        texts << child<SymbolLabel>(page, name)->text();
    }
    return texts;
}

/// The lines of a list: the labels that carry the list's name, in order.
inline QStringList linesOf(const QWidget& page, const char* list) {
    QStringList texts;
    for (const auto* line : page.findChildren<SymbolLabel*>(QString::fromUtf8(list))) {
        texts << line->text();
    }
    return texts;
}

/// The drive rows listed: a removed row is hidden at once and deleted later
/// (a new one is shown once the event loop runs).
inline std::vector<DriveRow*> driveRowsOf(const OffloadSetupPage& page) {
    std::vector<DriveRow*> rows;
    for (auto* row : page.findChildren<DriveRow*>("driveRow")) {
        if (!(row->isHidden() && row->testAttribute(Qt::WA_WState_ExplicitShowHide))) {
            rows.push_back(row);
        }
    }
    return rows;
}

} // namespace brenlo_app
