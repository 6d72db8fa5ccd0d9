#pragma once
// cfitsio, loaded the first time the program reads or writes a FITS file.
//
// cfitsio links the whole of libcurl (for remote files, which this program never opens): linked
// at start it would double the libraries that every start of pelorin-cli relocates. The calls
// below are the ones the program makes, with cfitsio's own signatures.

#include <fitsio.h>

namespace pel {

struct FitsLibrary {
    decltype(&::ffdkopn) open_diskfile;
    decltype(&::ffdkinit) create_diskfile;
    decltype(&::ffclos) close_file;
    decltype(&::ffgerr) get_errstatus;
    decltype(&::ffcmsg) clear_errmsg;
    decltype(&::ffghsp) get_hdrspace;
    decltype(&::ffgrec) read_record;
    decltype(&::ffgknm) get_keyname;
    decltype(&::ffpsvc) parse_value;
    decltype(&::ffmkky) make_key;
    decltype(&::ffprec) write_record;
    decltype(&::ffgiet) get_img_equivtype;
    decltype(&::ffgidt) get_img_type;
    decltype(&::ffgidm) get_img_dim;
    decltype(&::ffgisz) get_img_size;
    decltype(&::ffcrim) create_img;
    decltype(&::ffgpxv) read_pix;
    decltype(&::ffppx) write_pix;
};

// The loaded library, every entry set. Throws IoError when cfitsio cannot be loaded.
const FitsLibrary& fitsio();

}  // namespace pel
