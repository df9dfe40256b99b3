#include "XWindows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <utility>

namespace skyplan::test {

namespace {

class DisplayConnection {
public:
    explicit DisplayConnection(const std::string& name)
        : display_(XOpenDisplay(name.c_str()))
    { }
    ~DisplayConnection()
    {
        if (display_ != nullptr)
            XCloseDisplay(display_);
    }
    DisplayConnection(const DisplayConnection&) = delete;
    DisplayConnection& operator=(const DisplayConnection&) = delete;
    Display* get() const { return display_; }

private:
    Display* display_;
};

std::string titleOf(Display* display, Window window)
{
    const Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, window, netWmName, 0, 1024, False, utf8, &type, &format, &count,
                           &remaining, &data) == Success &&
        data != nullptr && type == utf8 && format == 8) {
        title.assign(reinterpret_cast<const char*>(data), count);
    }
    if (data != nullptr)
        XFree(data);
    if (!title.empty())
        return title;
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name != nullptr) {
        title = name;
        XFree(name);
    }
    return title;
}

} // namespace

namespace {
// The root window's children on an open display, with their X ids.
std::vector<std::pair<Window, XWindow>> listTopLevel(Display* display)
{
    std::vector<std::pair<Window, XWindow>> result;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return result;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes))
            continue;
        XWindow window;
        window.title = titleOf(display, children[i]);
        window.x = attributes.x;
        window.y = attributes.y;
        window.width = attributes.width;
        window.height = attributes.height;
        window.viewable = attributes.map_state == IsViewable;
        result.push_back({children[i], window});
    }
    if (children != nullptr)
        XFree(children);
    return result;
}
} // namespace

std::vector<XWindow> topLevelWindows(const std::string& name)
{
    std::vector<XWindow> result;
    DisplayConnection connection(name);
    if (connection.get() == nullptr)
        return result;
    for (const auto& listed : listTopLevel(connection.get()))
        result.push_back(listed.second);
    return result;
}

bool resizeWindowsTitled(const std::string& name, const std::string& title, int width, int height)
{
    DisplayConnection connection(name);
    Display* display = connection.get();
    if (display == nullptr)
        return false;
    bool resized = false;
    for (const auto& [id, window] : listTopLevel(display)) {
        if (!window.viewable || window.title != title)
            continue;
        XResizeWindow(display, id, static_cast<unsigned>(width), static_cast<unsigned>(height));
        resized = true;
    }
    XSync(display, False);
    return resized;
}

std::vector<XWindow> viewableWindowsTitled(const std::string& display, const std::string& title)
{
    std::vector<XWindow> result;
    for (const XWindow& window : topLevelWindows(display))
        if (window.viewable && window.title == title)
            result.push_back(window);
    return result;
}

cv::Mat screenshot(const std::string& name)
{
    DisplayConnection connection(name);
    Display* display = connection.get();
    if (display == nullptr)
        return cv::Mat();
    const int screen = DefaultScreen(display);
    const int width = DisplayWidth(display, screen);
    const int height = DisplayHeight(display, screen);
    XImage* image =
        XGetImage(display, RootWindow(display, screen), 0, 0, width, height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return cv::Mat();
    cv::Mat pixels(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned long value = XGetPixel(image, x, y);
            // A 24-bit TrueColor screen: red, green, blue from high to low bits.
            pixels.at<cv::Vec3b>(y, x) =
                cv::Vec3b(value & 0xff, (value >> 8) & 0xff, (value >> 16) & 0xff);
        }
    }
    XDestroyImage(image);
    return pixels;
}

} // namespace skyplan::test
