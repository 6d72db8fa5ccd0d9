// The shell's pieces that need no window: the version page field, its address, the ini text,
// the names save dialogs propose and complete.
#include <gtest/gtest.h>

#include <QUrl>

#include "app/dialogs.h"
#include "app/ini_file.h"
#include "app/version_check.h"
#include "common/temp_dir.h"

using namespace pel::app;

TEST(VersionPage, FieldIsThreeCharactersTenAfterTheMarker) {
    struct Case { const char* page; const char* want; };
    const Case cases[] = {
        {"Version = 0.5", "0.5"},
        {"<h1>Pelorin</h1><p>Version = 0.4.2 released</p>", "0.4"},
        {"Version =\t1.0", "1.0"},           // any one character after the marker
        {"Version = 0.6 ... Version = 0.7", "0.6"},  // the first occurrence
        {"Version=0.5", nullptr},             // no marker
        {"Version = 0.", nullptr},            // field cut short
        {"", nullptr},
    };
    for (const Case& c : cases) {
        const auto v = announcedVersion(QByteArray(c.page));
        if (c.want) {
            ASSERT_TRUE(v) << c.page;
            EXPECT_EQ(v->toStdString(), c.want) << c.page;
        } else {
            EXPECT_FALSE(v) << c.page;
        }
    }
}

TEST(VersionPage, OnlyHttpsOrThisMachine) {
    struct Case { const char* url; bool allowed; };
    const Case cases[] = {
        {kDefaultVersionUrl, false},  // empty: the notice asks nothing unless the ini names a page
        {"https://example.org/orva/pelorin_version.html", true},
        {"http://example.org/orva/pelorin_version.html", false},
        {"http://127.0.0.1:8080/orva/pelorin_version.html", true},
        {"http://localhost/orva/pelorin_version.html", true},
        {"http://[::1]/orva/pelorin_version.html", true},
        {"ftp://127.0.0.1/x", false},
        {"file:///etc/passwd", false},
        {"not a url", false},
    };
    for (const Case& c : cases) EXPECT_EQ(versionUrlAllowed(QUrl(c.url)), c.allowed) << c.url;
}

TEST(IniText, OrderKeptNewKeysLastAsciiOnly) {
    pel::testing::TempDir dir;
    const std::string path = dir.write("pelorin_ini.yaml", "zeta: 1\nlang: En\nworking_dir: 'C:\\Soleil'\n");
    IniFile ini;
    ASSERT_TRUE(ini.load(path));
    EXPECT_EQ(ini.value("working_dir"), "C:\\Soleil");
    ini.set("lang", "Fr");
    ini.set("observer", "Hélène");
    EXPECT_EQ(ini.text(), "zeta: 1\nlang: Fr\nworking_dir: C:\\Soleil\nobserver: \"H\\xe9l\\xe8ne\"\n");
    ini.save(path);
    IniFile back;
    ASSERT_TRUE(back.load(path));
    EXPECT_EQ(back.value("observer"), "Hélène");
    EXPECT_FALSE(IniFile().load(dir.file("missing.yaml")));
    EXPECT_FALSE(IniFile().load(dir.path().string()));  // a folder of that name
    EXPECT_FALSE(IniFile().load(dir.write("huge.yaml", "lang: Fr\nnote: " + std::string(2 << 20, 'x') + "\n")));
    EXPECT_EQ(IniFile().text(), "working_dir: \"\"\nlang: Fr\n");
}

TEST(IniText, WhatIsSavedReadsBackAsTheSameSettings) {
    // Files that were written so that settings were lost or changed at the next start: an empty
    // list or mapping as a key (an indented line), a carriage return in a text (written bare), a
    // key longer than 1024 characters once escaped (not readable as a plain key).
    struct Case { std::string file, lang; };
    const Case cases[] = {
        {"{}: x\nlang: En\n", "En"},
        {"[]: 1\n", ""},
        {"[a, b]: x\nlang: En\n", "En"},
        {"? {a: b}\n: x\nlang: En\n", "En"},
        {"~: x\nlang: En\n", "En"},  // a null key names no setting: dropped
        {"{a: \"J\\r\", lang: \"En\\r\"}", "En\r"},  // a carriage return in a text
        {"lang: \"\\tEn\\x01\"\nlist: [\"a\\rb\", c]\n", "\tEn\x01"},
        {"{\"" + std::string(300, '\xf3') + "\": 1, lang: En, n: {\"" + std::string(200, 'k') + "\": v}}", "En"},  // long keys
        {std::string(125, '\xff') + "x: 1\nlang: En\n", "En"},  // long only once read: the same form both times
        {"lang: Fr\nx: 1\nlang: En\n", "En"},  // a key given twice: one setting, the last one
        {"{k\xc0\xb7: 1, lang: En}", "En"},       // not UTF-8 (an overlong '7'): written the same way both times
    };
    pel::testing::TempDir dir;
    for (const Case& c : cases) {
        const std::string path = dir.write("pelorin_ini.yaml", c.file);
        IniFile ini;
        ASSERT_TRUE(ini.load(path)) << c.file;
        ini.set("working_dir", "/sun");
        ini.save(path);
        IniFile back;
        ASSERT_TRUE(back.load(path)) << c.file;
        EXPECT_EQ(back.value("working_dir"), "/sun") << c.file;
        EXPECT_EQ(back.value("lang"), c.lang) << c.file;
        EXPECT_EQ(back.text(), ini.text()) << c.file;
        const std::string text = "\n" + back.text();
        EXPECT_EQ(text.find("\nlang:"), text.rfind("\nlang:")) << "lang written twice: " << text;
    }
}

TEST(SaveNames, DialogExtensionAddedOnlyWhenTheNameHasNone) {
    const QString images = "Fichiers png (*.png);;Tous les fichiers (*)";
    EXPECT_EQ(dialogExtension(images), "png");
    EXPECT_EQ(dialogExtension(images, "Tous les fichiers (*)"), "png");  // the first filter's then
    EXPECT_EQ(dialogExtension("Fichiers SER (*.ser)"), "ser");
    EXPECT_EQ(dialogExtension("Images (*.png *.fits)", "Fits (*.fits)"), "fits");
    EXPECT_EQ(dialogExtension("Tous les fichiers (*)"), "");

    struct Case { const char* typed; const char* want; };
    const Case cases[] = {
        {"/d/sun", "/d/sun.png"},
        {"/d/sun.", "/d/sun.png"},
        {"/d/sun.png", "/d/sun.png"},
        {"/d/sun.fits", "/d/sun.fits"},            // another format, asked for by name
        {"/d/.png", "/d/.png.png"},                // a hidden name, not an extension
        {"/d.v2/sun", "/d.v2/sun.png"},            // a dot in a folder's name
        {"", ""},                                  // cancelled
    };
    for (const Case& c : cases) EXPECT_EQ(withExtension(c.typed, "png"), c.want) << c.typed;
    EXPECT_EQ(withExtension("/d/sun", ""), "/d/sun");

    EXPECT_EQ(proposedName("/obs/_sun_091521_disk.png", "_col", "png"), "_sun_091521_disk_col.png");
    EXPECT_EQ(proposedName("/obs/he_disk.fits", "_he_crop", "png"), "he_disk_he_crop.png");
    EXPECT_EQ(proposedName("/obs/sun_091521.ser", "_trim", "ser"), "sun_091521_trim.ser");
}

TEST(SaveNames, ScriptedAnswerGetsTheExtensionAndTheProposalIsShown) {
    ScriptedDialogs dialogs;
    dialogs.answerFiles({"/obs/typed"});
    EXPECT_EQ(dialogs.saveFileAs(nullptr, "Sauver", "/obs", "sun_col.png", "Fichiers png (*.png);;Tous (*)"),
              "/obs/typed.png");
    ASSERT_EQ(dialogs.calls.size(), 1u);
    EXPECT_EQ(dialogs.calls[0].dir, "/obs/sun_col.png");
    EXPECT_EQ(dialogs.saveFileAs(nullptr, "Sauver", "/obs", "", "Fichiers png (*.png)"), "");  // cancelled
    EXPECT_EQ(dialogs.calls[1].dir, "/obs");
}
