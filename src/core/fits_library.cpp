/*
 * Loads cfitsio on first use and exposes its entry points as one table of function pointers.
 * load() resolves each symbol by cfitsio's short name into its FitsLibrary slot and keeps the
 * loader's error text. fitsio() serves every later call from that single result.
 */
#include "core/fits_library.h"

#include <string>

#include "core/errors.h"
#include "core/lazy_library.h"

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

Loaded load() {
    LazyLibrary lib("the FITS library (cfitsio)", QStringLiteral(PELORIN_CFITSIO_LIBRARY), {}, QStringLiteral("cfitsio"));
    Loaded l;
    FitsLibrary& c = l.calls;
    // Failures are not checked per call: the loader's error text is read once, after the last
    // resolve.
    lib.resolve(c.open_diskfile, "ffdkopn");
    lib.resolve(c.create_diskfile, "ffdkinit");
    lib.resolve(c.close_file, "ffclos");
    lib.resolve(c.get_errstatus, "ffgerr");
    lib.resolve(c.clear_errmsg, "ffcmsg");
    lib.resolve(c.get_hdrspace, "ffghsp");
    lib.resolve(c.read_record, "ffgrec");
    lib.resolve(c.get_keyname, "ffgknm");
    lib.resolve(c.parse_value, "ffpsvc");
    lib.resolve(c.make_key, "ffmkky");
    lib.resolve(c.write_record, "ffprec");
    lib.resolve(c.get_img_equivtype, "ffgiet");
    lib.resolve(c.get_img_type, "ffgidt");
    lib.resolve(c.get_img_dim, "ffgidm");
    lib.resolve(c.get_img_size, "ffgisz");
    lib.resolve(c.create_img, "ffcrim");
    lib.resolve(c.read_pix, "ffgpxv");
    lib.resolve(c.write_pix, "ffppx");
    l.error = lib.error();
    return l;
}

}  // namespace

const FitsLibrary& fitsio() {
    // Initialised once, so a failed load is stored and not retried, and every call after it throws
    // the same IoError.
    static const Loaded loaded = load();
    if (!loaded.error.empty()) throw IoError(loaded.error);
    return loaded.calls;
}

}  // namespace pel
