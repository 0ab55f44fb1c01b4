#include "widgets/FirstFrame.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <QtGui/qguiapplication_platform.h>

#include <algorithm>
#include <cstring>

#if QT_CONFIG(xcb) && defined(TAVREL_HAVE_XCB)
#include <xcb/xcb.h>
#define TAVREL_FIRST_FRAME_XCB 1
#endif

namespace ui {

#ifdef TAVREL_FIRST_FRAME_XCB

namespace {

// The 24-bit true-colour visual of the window, stored 32 bits a pixel in
// the host's byte order: the layout of QImage::Format_RGB32. Other visuals
// keep the window system's own behaviour.
bool RgbVisual(xcb_connection_t* C, xcb_window_t W) {
    xcb_get_window_attributes_reply_t* Attributes =
        xcb_get_window_attributes_reply(C, xcb_get_window_attributes(C, W), nullptr);
    if (!Attributes) return false;
    const xcb_visualid_t Visual = Attributes->visual;
    std::free(Attributes);
    const xcb_setup_t* Setup = xcb_get_setup(C);
    const uint16_t One = 1;
    uint8_t HostOrder = 0;
    std::memcpy(&HostOrder, &One, 1);
    if ((Setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) != (HostOrder == 1)) return false;
    bool Packed = false;
    for (auto F = xcb_setup_pixmap_formats_iterator(Setup); F.rem; xcb_format_next(&F))
        if (F.data->depth == 24) Packed = F.data->bits_per_pixel == 32;
    if (!Packed) return false;
    for (auto S = xcb_setup_roots_iterator(Setup); S.rem; xcb_screen_next(&S))
        for (auto D = xcb_screen_allowed_depths_iterator(S.data); D.rem; xcb_depth_next(&D))
            for (auto V = xcb_depth_visuals_iterator(D.data); V.rem; xcb_visualtype_next(&V))
                if (V.data->visual_id == Visual)
                    return D.data->depth == 24 && V.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR &&
                           V.data->red_mask == 0xFF0000 && V.data->green_mask == 0xFF00 && V.data->blue_mask == 0xFF;
    return false;
}

}  // namespace

bool SetContentsBackground(QWidget* Window) {
    auto* X11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* C = X11 ? X11->connection() : nullptr;
    if (!C) return false;
    Window->ensurePolished();
    // The native window exists, unmapped, from here on.
    const xcb_window_t W = xcb_window_t(Window->winId());
    if (!W || !RgbVisual(C, W)) return false;
    const QImage Contents = Window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (Contents.isNull()) return false;

    const xcb_pixmap_t Pixmap = xcb_generate_id(C);
    xcb_create_pixmap(C, 24, Pixmap, W, uint16_t(Contents.width()), uint16_t(Contents.height()));
    const xcb_gcontext_t Gc = xcb_generate_id(C);
    xcb_create_gc(C, Gc, Pixmap, 0, nullptr);
    // In bands of rows that each fit in one request.
    const size_t Stride = size_t(Contents.bytesPerLine());
    const size_t MaxBytes = size_t(xcb_get_maximum_request_length(C)) * 4 - 64;
    const int Band = std::max(1, int(MaxBytes / Stride));
    for (int Y = 0; Y < Contents.height(); Y += Band) {
        const int Rows = std::min(Band, Contents.height() - Y);
        xcb_put_image(C, XCB_IMAGE_FORMAT_Z_PIXMAP, Pixmap, Gc, uint16_t(Contents.width()), uint16_t(Rows), 0,
                      int16_t(Y), 0, 24, uint32_t(Stride * size_t(Rows)), Contents.constScanLine(Y));
    }
    xcb_free_gc(C, Gc);
    const uint32_t Background = Pixmap;
    xcb_change_window_attributes(C, W, XCB_CW_BACK_PIXMAP, &Background);
    // The window keeps the picture for as long as it uses it.
    xcb_free_pixmap(C, Pixmap);
    return true;
}

bool ShowWithContentsBackground(QWidget* Window) {
    if (!SetContentsBackground(Window)) return false;
    auto* X11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* C = X11->connection();
    Window->show();
    // The map request goes out now, not when the work next lets events
    // through: the window system fills the window from its background.
    xcb_flush(C);
    return true;
}

#else

bool SetContentsBackground(QWidget*) { return false; }
bool ShowWithContentsBackground(QWidget*) { return false; }

#endif

}  // namespace ui
