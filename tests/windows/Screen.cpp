#include "Screen.h"

#include <utility>

namespace {

// The few GDI+ entry points we need, by their flat names.
struct GdiplusStartupInput {
    UINT32 version = 1;
    void* debugCallback = nullptr;
    BOOL suppressBackgroundThread = FALSE;
    BOOL suppressExternalCodecs = FALSE;
};
extern "C" {
int WINAPI GdiplusStartup(ULONG_PTR*, const GdiplusStartupInput*, void*);
int WINAPI GdipCreateBitmapFromScan0(INT, INT, INT, INT, BYTE*, void**);
int WINAPI GdipSaveImageToFile(void*, const WCHAR*, const CLSID*, const void*);
int WINAPI GdipDisposeImage(void*);
}
constexpr INT kFormat32bppARGB = 0x26200A;
constexpr CLSID kPngEncoder = {0x557CF406, 0x1A04, 0x11D3, {0x9A, 0x73, 0x00, 0x00, 0xF8, 0x1E, 0xF3, 0x2E}};

}  // namespace

namespace {

Pixels Grab(HWND window) {
    RECT r;
    GetWindowRect(window, &r);
    Pixels p;
    p.width = r.right - r.left;
    p.height = r.bottom - r.top;
    p.argb.resize(size_t(p.width) * p.height);

    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), p.width, -p.height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, bmp);
    BitBlt(mem, 0, 0, p.width, p.height, screen, r.left, r.top, SRCCOPY);
    GdiFlush();
    const auto* src = static_cast<const uint32_t*>(bits);
    for (size_t i = 0; i < p.argb.size(); ++i) p.argb[i] = src[i] | 0xFF000000u;
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    return p;
}

}  // namespace

Pixels Capture(HWND window) {
    // Whatever is still to be painted is painted now, by the window's own
    // thread; but from another process that is not always all of it before
    // the call returns (a control painted late was seen missing), so the
    // picture is taken until two in a row agree.
    RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    Pixels last = Grab(window);
    for (int i = 0; i < 40; ++i) {
        Sleep(50);
        Pixels next = Grab(window);
        if (next.width == last.width && next.height == last.height && next.argb == last.argb) break;
        last = std::move(next);
    }
    return last;
}

bool SavePng(const Pixels& pixels, const std::wstring& path) {
    static ULONG_PTR token = 0;
    GdiplusStartupInput input;
    if (!token && GdiplusStartup(&token, &input, nullptr) != 0) return false;
    void* bitmap = nullptr;
    std::vector<uint32_t> copy = pixels.argb;
    if (GdipCreateBitmapFromScan0(pixels.width, pixels.height, pixels.width * 4, kFormat32bppARGB,
                                  reinterpret_cast<BYTE*>(copy.data()), &bitmap) != 0)
        return false;
    bool ok = GdipSaveImageToFile(bitmap, path.c_str(), &kPngEncoder, nullptr) == 0;
    GdipDisposeImage(bitmap);
    return ok;
}
