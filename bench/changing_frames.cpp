// changing_frames: writes eight image sequences whose every pixel changes
// from each frame to the next, the viewer's worst case (DIR/%03d_A.png ...).
#include <cstdio>
#include <cstdlib>
#include <string>

#include <opencv2/imgcodecs.hpp>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: changing_frames DIR FRAMES\n");
        return 2;
    }
    const std::string dir = argv[1];
    const int frames = std::atoi(argv[2]);
    if (frames < 1 || frames > 999) {
        std::fprintf(stderr, "changing_frames: FRAMES must be 1 to 999\n");
        return 2;
    }
    cv::Mat image(240, 320, CV_8UC3);
    for (int slot = 0; slot < 8; ++slot)
        for (int f = 0; f < frames; ++f) {
            // An odd step per frame: no pixel keeps its value, also where the
            // sequence starts again.
            for (int y = 0; y < image.rows; ++y) {
                auto* row = image.ptr<cv::Vec3b>(y);
                for (int x = 0; x < image.cols; ++x) {
                    const int base = x * 3 + y * 5 + slot * 11 + f * 37;
                    row[x] = cv::Vec3b(static_cast<uchar>(base), static_cast<uchar>(base + 85),
                                       static_cast<uchar>(base + 170));
                }
            }
            char name[64];
            std::snprintf(name, sizeof name, "/%03d_%c.png", f, 'A' + slot);
            if (!cv::imwrite(dir + name, image)) {
                std::fprintf(stderr, "changing_frames: cannot write %s%s\n", dir.c_str(), name);
                return 1;
            }
        }
    return 0;
}
