// The simulated display's picture as a PNG file (libpng), for ogxsim: the programs that only show
// the screen on a terminal do not carry the encoder. The screen's file shows 200-line modes with
// their lines doubled and 320-pixel modes with their pixels doubled, as the monitor shows them.
#include <png.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "sim/display/render.h"

namespace sim {
namespace {

Picture scaled(const Picture& in, unsigned sx, unsigned sy) {
    if (sx == 1 && sy == 1) return in;
    Picture out(in.width * sx, in.height * sy);
    for (unsigned y = 0; y < out.height; ++y)
        for (unsigned x = 0; x < out.width; ++x) {
            size_t from = (static_cast<size_t>(y / sy) * in.width + x / sx) * 3;
            out.set(x, y, in.pixels[from], in.pixels[from + 1], in.pixels[from + 2]);
        }
    return out;
}

// Where the encoder's bytes go: a descriptor written directly, so that a failed write is told by
// its own cause (a full disk), once, and not by the library on standard error.
struct PngSink {
    int fd;
    int error = 0;            // errno of the first failed write
    std::string message;      // the library's own complaint
};

void png_sink_write(png_structp png, png_bytep data, png_size_t length) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    while (length > 0 && sink->error == 0) {
        const ssize_t n = ::write(sink->fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            sink->error = n < 0 ? errno : EIO;
            break;
        }
        data += n;
        length -= static_cast<size_t>(n);
    }
    if (sink->error) png_longjmp(png, 1);
}

void png_sink_flush(png_structp) {}

void png_quiet_error(png_structp png, png_const_charp text) {
    auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
    if (sink->message.empty()) sink->message = text;
    png_longjmp(png, 1);
}

void png_quiet_warning(png_structp, png_const_charp) {}

// False with the reason when the picture cannot be written.
bool encode_png(const Picture& p, int fd, std::string& error) {
    PngSink sink{fd};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, png_quiet_error, png_quiet_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = png && info;
    if (ok) {
        if (setjmp(png_jmpbuf(png))) {
            ok = false;
        } else {
            png_set_write_fn(png, &sink, png_sink_write, png_sink_flush);
            png_set_IHDR(png, info, p.width, p.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                         PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
            png_write_info(png, info);
            for (unsigned y = 0; y < p.height; ++y)
                png_write_row(png, const_cast<png_bytep>(&p.pixels[static_cast<size_t>(y) * p.width * 3]));
            png_write_end(png, nullptr);
        }
    }
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    if (!ok)
        error = sink.error ? std::strerror(sink.error) : !sink.message.empty() ? sink.message : "out of memory";
    return ok;
}

bool save_png(const Picture& p, const std::string& path, std::string& error) {
    namespace fs = std::filesystem;
    if (p.width == 0 || p.height == 0) {
        error = "there is no picture to write";
        return false;
    }
    if (path == "-") {
        std::string why;
        if (std::fflush(stdout) != 0 || !encode_png(p, STDOUT_FILENO, why)) {
            error = "cannot write the picture to standard output: " + (why.empty() ? std::strerror(errno) : why);
            return false;
        }
        return true;
    }
    fs::path target(path);
    fs::path temp = target;
    temp += ".tmp";
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = std::string("cannot create the file: ") + std::strerror(errno);
        return false;
    }
    std::string why;
    bool ok = encode_png(p, fd, why);
    if (::close(fd) != 0 && ok) {
        ok = false;
        why = std::strerror(errno);
    }
    std::error_code ec;
    if (!ok) {
        fs::remove(temp, ec);
        error = "cannot write the picture: " + why;
        return false;
    }
    fs::rename(temp, target, ec);
    if (ec) {
        fs::remove(temp, ec);
        error = "cannot replace the file";
        return false;
    }
    return true;
}

}  // namespace

bool write_png(const Picture& picture, const std::string& path, std::string& error) {
    return save_png(picture, path, error);
}

bool write_screen_png(const Machine& machine, const std::string& path, std::string& error) {
    Picture picture = screen_frame(machine);
    unsigned sx = picture.width <= 360 ? 2 : 1;
    unsigned sy = picture.height <= 240 ? 2 : 1;
    return save_png(scaled(picture, sx, sy), path, error);
}

}  // namespace sim
