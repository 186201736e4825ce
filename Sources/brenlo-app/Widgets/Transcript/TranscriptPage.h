#pragma once

#include "brenlo-app/Widgets/ScreenFrame.h"

namespace brenlo_app {

class TranscriptViewModel;

/// A page of the Transcript screen: every page starts with the "Setup
/// Needed" panel while a tool is missing. The tools are looked at once, when
/// the view model is made, so the panel is built once too.
class TranscriptPage : public PageColumn {
    Q_OBJECT

public:
    explicit TranscriptPage(TranscriptViewModel* viewModel, QWidget* parent = nullptr);

protected:
    TranscriptViewModel* viewModel_;
};

} // namespace brenlo_app
