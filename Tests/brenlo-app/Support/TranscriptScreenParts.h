/*
 * Finds the parts of a Transcript screen by the object names their widgets carry. Each lookup goes
 * through `child`, which throws when no descendant has both the name and the type, so a returned
 * pointer is never null. The caller doesn't own what it gets.
 */
#pragma once

#include "WidgetLookup.h"
#include "brenlo-app/Core/Transcript/TranscriptViewModel.h"
#include "brenlo-app/Widgets/Transcript/TranscriptFinishedPage.h"
#include "brenlo-app/Widgets/Transcript/TranscriptPreview.h"
#include "brenlo-app/Widgets/Transcript/TranscriptRunningPage.h"
#include "brenlo-app/Widgets/Transcript/TranscriptScreen.h"
#include "brenlo-app/Widgets/Transcript/TranscriptSetupPage.h"

namespace brenlo_app {

// The Transcript screen's view model, pages and preview, by their names.

inline TranscriptViewModel* viewModelOf(const TranscriptScreen& screen) {
    return child<TranscriptViewModel>(screen, "viewModel");
}
inline TranscriptSetupPage* setupPageOf(const TranscriptScreen& screen) {
    return child<TranscriptSetupPage>(screen, "setupPage");
}
inline TranscriptRunningPage* runningPageOf(const TranscriptScreen& screen) {
    return child<TranscriptRunningPage>(screen, "runningPage");
}
inline TranscriptFinishedPage* finishedPageOf(const TranscriptScreen& screen) {
    return child<TranscriptFinishedPage>(screen, "finishedPage");
}
/// The preview of the finished transcript's lines.
inline TranscriptPreview* previewOf(const TranscriptFinishedPage& page) {
    // Searched from the finished page rather than the screen, so a test calls `finishedPageOf`
    // first and passes its result on.
    return child<TranscriptPreview>(page, "previewLines");
}

} // namespace brenlo_app
