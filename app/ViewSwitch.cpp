#include "app/ViewSwitch.h"

#include "app/MainWindow.h"
#include "app/TunerSettings.h"
#include "display/DrawingSurface.h"
#include "resources/Dialogs.h"

namespace {

TunerView g_view = TunerView::Classic;

// The classic tick redraws only some regions of the surface, so the other view's pixels must not stay.
void ClearSurface() {
    if (DrawingSurface == nullptr) {
        return;
    }
    const RECT all{0, 0, SurfaceWidth, SurfaceHeight};
    FillRect(DrawingSurface, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

// Each view has its own menu bar; the precise one carries the settings' menus.
void SwapMenuBar(HWND window) {
    if (MenuBarWindow == nullptr) {
        return;  // the shell could not make one at the start: none now either
    }
    DestroyWindow(MenuBarWindow);
    MenuBarWindow = CreateMenuBar(window, CurrentViewHandler().Menu());
}

}  // namespace

void SetStartView(TunerView view) {
    g_view = view;
}

TunerView CurrentView() {
    return g_view;
}

ViewHandler& CurrentViewHandler() {
    switch (g_view) {
        case TunerView::Precise:
            return PreciseViewHandler();
        case TunerView::Strum:
            return StrumViewHandler();
        case TunerView::Classic:
            break;
    }
    return ClassicViewHandler();
}

TunerView TunerViewOf(settings::View view) {
    switch (view) {
        case settings::View::Precise:
            return TunerView::Precise;
        case settings::View::Strum:
            return TunerView::Strum;
        case settings::View::Classic:
            break;
    }
    return TunerView::Classic;
}

settings::View SettingsViewOf(TunerView view) {
    switch (view) {
        case TunerView::Precise:
            return settings::View::Precise;
        case TunerView::Strum:
            return settings::View::Strum;
        case TunerView::Classic:
            break;
    }
    return settings::View::Classic;
}

TunerView SwitchTarget(TunerView from) {
    return from == TunerView::Classic ? TunerView::Precise : TunerView::Classic;
}

TunerView StrumTarget(TunerView from) {
    return from == TunerView::Strum ? TunerView::Precise : TunerView::Strum;
}

void SwitchView(HWND window, TunerView to) {
    g_view = to;
    // The view is remembered like any setting.
    settings::Settings remembered = CurrentSettings();
    remembered.view = SettingsViewOf(g_view);
    ChangeSettings(remembered);
    // A view that draws at the window's own size gets a screen that follows it; the classic view keeps its
    // fixed 240 x 320 one.
    SetScreenFollowsWindow(CurrentViewHandler().DrawsAtWindowSize() ? TRUE : FALSE);
    SwapMenuBar(window);
    ClearSurface();
}
