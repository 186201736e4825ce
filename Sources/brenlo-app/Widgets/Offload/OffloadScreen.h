#pragma once

#include "brenlo-app/Core/Offload/OffloadViewModel.h"
#include "brenlo-app/Widgets/ScreenFrame.h"

namespace brenlo_app {

class FormatSheet;
class OffloadProgressPage;
class OffloadResultPage;
class OffloadSetupPage;

/// The Offload mode: the setup page (also while the card is scanned), the
/// progress page while the offload runs, and the result page with the
/// "New Offload" bar once it has ended; the erase sheet opens over it. The
/// pages and the sheet carry object names ("setupPage", "progressPage",
/// "resultPage", "formatSheet") for the tests, and so does the view
/// model, the screen's child ("viewModel").
class OffloadScreen : public ScreenFrame {
    Q_OBJECT

public:
    explicit OffloadScreen(AppContext context, QWidget* parent = nullptr);
    OffloadScreen(AppContext context, OffloadViewModel::Engine engine, QWidget* parent = nullptr);

    bool holdsWork() const override;
    std::optional<QString> quitQuestion() const override;

private:
    void refresh();

    OffloadViewModel* viewModel_;
    OffloadSetupPage* setup_;
    OffloadProgressPage* progress_;
    OffloadResultPage* result_;
    FormatSheet* sheet_;
};

} // namespace brenlo_app
