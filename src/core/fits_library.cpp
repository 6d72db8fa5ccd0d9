#include "core/fits_library.h"

#include <QLibrary>
#include <mutex>
#include <string>

#include "core/errors.h"

// The library file found when the program was configured, e.g. libcfitsio.so.10.
#ifndef PELORIN_CFITSIO_LIBRARY
#define PELORIN_CFITSIO_LIBRARY "cfitsio"
#endif

namespace pel {

namespace {

struct Loaded {
    FitsLibrary calls{};
    std::string error;
};

template <class F>
void resolve(QLibrary& lib, F& entry, const char* name, std::string& error) {
    entry = reinterpret_cast<F>(lib.resolve(name));
    if (!entry && error.empty()) error = std::string("cfitsio lacks ") + name;
}

Loaded load() {
    Loaded l;
    // Never unloaded: the library stays for the life of the process.
    QLibrary lib(QStringLiteral(PELORIN_CFITSIO_LIBRARY));
    if (!lib.load()) {
        lib.setFileName(QStringLiteral("cfitsio"));
        if (!lib.load()) {
            l.error = "cannot load the FITS library (cfitsio): " + lib.errorString().toStdString();
            return l;
        }
    }
    FitsLibrary& c = l.calls;
    std::string& e = l.error;
    resolve(lib, c.open_diskfile, "ffdkopn", e);
    resolve(lib, c.create_diskfile, "ffdkinit", e);
    resolve(lib, c.close_file, "ffclos", e);
    resolve(lib, c.get_errstatus, "ffgerr", e);
    resolve(lib, c.clear_errmsg, "ffcmsg", e);
    resolve(lib, c.get_hdrspace, "ffghsp", e);
    resolve(lib, c.read_record, "ffgrec", e);
    resolve(lib, c.get_keyname, "ffgknm", e);
    resolve(lib, c.parse_value, "ffpsvc", e);
    resolve(lib, c.make_key, "ffmkky", e);
    resolve(lib, c.write_record, "ffprec", e);
    resolve(lib, c.get_img_equivtype, "ffgiet", e);
    resolve(lib, c.get_img_type, "ffgidt", e);
    resolve(lib, c.get_img_dim, "ffgidm", e);
    resolve(lib, c.get_img_size, "ffgisz", e);
    resolve(lib, c.create_img, "ffcrim", e);
    resolve(lib, c.read_pix, "ffgpxv", e);
    resolve(lib, c.write_pix, "ffppx", e);
    return l;
}

}  // namespace

const FitsLibrary& fitsio() {
    static const Loaded loaded = load();
    if (!loaded.error.empty()) throw IoError(loaded.error);
    return loaded.calls;
}

}  // namespace pel
