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
/// "New Offload" bar once it has ended; the erase sheet opens over it.
class OffloadScreen : public ScreenFrame {
    Q_OBJECT

public:
    explicit OffloadScreen(AppContext context, QWidget* parent = nullptr);
    OffloadScreen(AppContext context, OffloadViewModel::Engine engine, QWidget* parent = nullptr);

    OffloadViewModel* viewModel() const { return viewModel_; }
    OffloadSetupPage* setupPage() const { return setup_; }
    OffloadProgressPage* progressPage() const { return progress_; }
    OffloadResultPage* resultPage() const { return result_; }
    FormatSheet* formatSheet() const { return sheet_; }

private:
    void refresh();

    OffloadViewModel* viewModel_;
    OffloadSetupPage* setup_;
    OffloadProgressPage* progress_;
    OffloadResultPage* result_;
    FormatSheet* sheet_;
};

} // namespace brenlo_app
