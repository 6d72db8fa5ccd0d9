// Every widget the tools expect is in the form, with its object name and kind.
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabWidget>
#include <QTextEdit>

#include <functional>

#include "gui_fixture.h"
#include "widgets/image_view.h"
#include "widgets/plot_widget.h"

using namespace pel::testing;

namespace {

using KindCheck = std::function<bool(QObject*)>;
// A predicate built with qobject_cast, which follows Qt's meta-object inheritance, so an object of
// a derived class also passes.
template <class T>
KindCheck is() {
    return [](QObject* o) { return qobject_cast<T*>(o) != nullptr; };
}

// A kind name used in failure messages, the check for that kind, and the object names that must
// pass it.
struct Kind {
    const char* kind;
    KindCheck check;
    std::vector<const char*> names;
};

// Built once into a static and grouped by kind, so a name that moves to another widget class fails
// with the expected and actual class names.
const std::vector<Kind>& widgetTables() {
    static const std::vector<Kind> table = {
        {"push button", is<QPushButton>(),
         {"stack_img_list_open", "stack_open_sel_list_btn", "stack_save_list_btn", "stack_remove_btn",
          "stack_flip_hb_btn", "stack_flip_dg_btn", "run_app_btn", "select_open_dir_btn", "select_ref_btn",
          "select_log_btn", "select_next_btn", "select_prev_btn", "select_remove_btn", "select_order_files_byiqm_btn",
          "select_order_files_byname_btn", "select_new_base_list", "select_open_sel_list_btn",
          "select_saveas_sel_list_btn", "select_clear_sel_btn", "select_flip_hb_btn", "select_flip_dg_btn",
          "mosa_img_open", "run_mosa_btn", "anim_img_list_open_btn", "anim_add_img_btn", "anim_open_sel_list_btn",
          "anim_next_btn", "anim_prev_btn", "anim_remove_btn", "anim_flip_hb_btn", "anim_flip_dg_btn", "anim_roi_btn",
          "anim_crop_btn", "anim_reset_btn", "anim_create_btn", "anim_play_btn", "map_reset_btn", "map_open_btn",
          "map_localise_btn", "mag_droite_open_btn", "mag_gauche_open_btn", "mag_go_btn", "ser_open_btn",
          "ser_play_btn", "ser_stop_btn", "ser_posx_prev_btn", "ser_posx_next_btn", "ser_trim_save_btn",
          "proc_open_btn", "proc_apply_btn", "proc_undo_btn", "proc_crop_test_btn", "proc_crop_btn",
          "proc_saveas_btn", "proc_helium_btn", "proc_magnet_btn", "grid_open_btn", "grid_on_btn", "grid_dg_btn",
          "grid_hb_btn", "grid_applyP_btn", "grid_annuler_btn", "grid_gong_btn", "grid_saveas_btn", "lang_button",
          "Exit"}},
        {"list widget", is<QListWidget>(),
         {"stack_img_list_view", "stack_list", "stack_list_result", "select_list_files", "select_files_sel_list",
          "mosa_img_list_view", "anim_list", "mag_droite_list", "mag_gauche_list", "mag_results_list"}},
        {"image view", is<pel::ImageView>(),
         {"stack_image_view", "select_image_view_ref", "select_image_view", "mosa_image_view", "anim_image_view",
          "map_image_ref_view", "map_image_color_view", "mag_img_view", "ser_view", "ser_raw_view", "proc_view",
          "grid_view"}},
        {"plot widget", is<pel::PlotWidget>(), {"spectre_view"}},
        {"label", is<QLabel>(),
         {"stack_dir_lbl", "select_dir_lbl", "select_file_lbl", "select_filesel_lbl", "mosa_dir_lbl", "anim_dir_lbl",
          "anim_file_name_lbl", "anim_ih_lbl", "anim_iw_lbl", "anim_nb_acquise_lbl", "anim_duree_film_lbl",
          "map_file_name_lbl", "map_img_to_find_lbl", "map_img_found_lbl", "ser_filename_lbl", "ser_raw_filename_lbl",
          "ser_frame_nb_lbl", "ser_posx_lbl", "proc_filename_lbl", "proc_img_width_lbl", "proc_img_height_lbl",
          "grid_filename_lbl", "version_label"}},
        {"progress bar", is<QProgressBar>(), {"stack_progress_bar", "anim_progress_bar"}},
        {"check box", is<QCheckBox>(),
         {"stack_noalign_checkbox", "anim_interp_checkbox", "map_flipud_checkbox", "proc_add_conti_check",
          "grid_label_checkbox", "grid_Pdone_checkbox"}},
        {"combo box", is<QComboBox>(),
         {"stack_second_combo", "select_pattern_combo", "map_goto_combo", "proc_color_combo", "grid_color_combo"}},
        {"radio button", is<QRadioButton>(),
         {"stack_sharplow_radio", "mosa_sharpnone_radio", "mosa_sharplow_radio", "proc_sharpnone_radio",
          "proc_sharplow_radio", "proc_sharpmedium_radio"}},
        {"line edit", is<QLineEdit>(),
         {"anim_nb_total_text", "anim_fps_text", "anim_reduc_text", "anim_name_text", "map_pixel_size_text",
          "ser_goto_frame_text", "ser_trame_start_text", "ser_trame_end_text", "proc_crop_x_text", "proc_crop_y_text",
          "grid_date_text", "grid_angP_text"}},
        {"stacked widget", is<QStackedWidget>(), {"anim_stacked_widget", "panelWidget"}},
        {"frame", is<QFrame>(), {"anim_video_frame"}},
        {"tab widget", is<QTabWidget>(), {"tab_main"}},
        {"dock widget", is<QDockWidget>(), {"main_dock", "dock_console"}},
        {"text edit", is<QTextEdit>(), {"log_edit"}},
        {"status bar", is<QStatusBar>(), {"statusbar"}},
    };
    return table;
}

}  // namespace

// findChildren searches every descendant, so a name used twice anywhere in the window fails as
// well as a missing one; ASSERT stops the test before front() is read on an empty list.
TEST_F(GuiTest, EveryWidgetOfTheToolsHasItsNameAndKind) {
    open();
    for (const Kind& k : widgetTables()) {
        for (const char* name : k.names) {
            const QList<QObject*> found = window->findChildren<QObject*>(name);
            ASSERT_EQ(found.size(), 1) << name << " should exist once";
            EXPECT_TRUE(k.check(found.front())) << name << " should be a " << k.kind << ", is "
                                                << found.front()->metaObject()->className();
        }
    }
}

TEST_F(GuiTest, TabsPagesAndSidePanelFollowTheFixedOrder) {
    open();
    auto* tabs = w<QTabWidget>("tab_main");
    auto* panel = w<QStackedWidget>("panelWidget");
    // Nine tabs, and the side panel needs one page per tab, because the panel follows the tab
    // index.
    ASSERT_EQ(tabs->count(), 9);
    EXPECT_EQ(panel->count(), tabs->count());
    // The titles are compared exactly, accents included.
    const QStringList titles{"Stack", "Sélection", "Mosa", "Animation", "Carte spectrale", "Magnet", "SER", "Traitements", "Grille"};
    for (int i = 0; i < tabs->count(); ++i) EXPECT_EQ(tabs->tabText(i), titles[i]);
    EXPECT_EQ(tabs->indexOf(w<QWidget>("tab_stack")), 0);
    EXPECT_EQ(tabs->indexOf(w<QWidget>("tab_mosa")), 2);
    // Walking backwards from the last tab makes every call a real change of index, so the panel's
    // following of the tabs is checked at each index, including 0 at the end.
    for (int i = tabs->count() - 1; i >= 0; --i) {
        tabs->setCurrentIndex(i);
        EXPECT_EQ(panel->currentIndex(), i);
    }
    // Each view sits on its own tab, each control on the side panel page of that tab.
    const std::pair<const char*, int> places[] = {{"stack_image_view", 0}, {"select_image_view", 1},
                                                  {"mosa_image_view", 2}, {"anim_image_view", 3},
                                                  {"map_image_ref_view", 4}, {"mag_img_view", 5},
                                                  {"ser_view", 6}, {"proc_view", 7}, {"grid_view", 8}};
    // isAncestorOf walks the parent chain, so a view placed under another tab's page fails.
    for (const auto& [name, index] : places) EXPECT_TRUE(tabs->widget(index)->isAncestorOf(w<QWidget>(name))) << name;
    EXPECT_TRUE(panel->widget(0)->isAncestorOf(w<QWidget>("run_app_btn")));
    EXPECT_TRUE(panel->widget(7)->isAncestorOf(w<QWidget>("proc_apply_btn")));
    EXPECT_TRUE(panel->widget(8)->isAncestorOf(w<QWidget>("grid_on_btn")));
}

TEST_F(GuiTest, ItemsAndGroupsTheToolsRelyOn) {
    open();
    // Animation: page 0 the view, page 1 the video frame whose box layout holds the play button.
    auto* stack = w<QStackedWidget>("anim_stacked_widget");
    // Two pages, with the image view's page shown at start.
    ASSERT_EQ(stack->count(), 2);
    EXPECT_EQ(stack->currentIndex(), 0);
    EXPECT_TRUE(stack->widget(0)->isAncestorOf(w<QWidget>("anim_image_view")));
    auto* frame = w<QFrame>("anim_video_frame");
    EXPECT_TRUE(stack->widget(1)->isAncestorOf(frame));
    // qobject_cast gives null when the frame has no layout or a layout of another kind; ASSERT
    // stops the test before indexOf would dereference it.
    ASSERT_TRUE(qobject_cast<QVBoxLayout*>(frame->layout()));
    // indexOf returns -1 when the button is not directly in that layout.
    EXPECT_GE(frame->layout()->indexOf(w<QWidget>("anim_play_btn")), 0);
    // Stacking companions: "None" and ORVA suffixes.
    auto* second = w<QComboBox>("stack_second_combo");
    // Item 0 must be "None"; every later item, compared in lower case, must be one of the five
    // suffixes.
    EXPECT_EQ(second->itemText(0), "None");
    for (int i = 1; i < second->count(); ++i)
        EXPECT_TRUE(QStringList({"clahe", "protus", "cont", "raw", "disk"}).contains(second->itemText(i).toLower()));
    // Processing: one exclusive group of four sharpening buttons; the colour choices.
    QWidget* group = w<QRadioButton>("proc_sharpnone_radio")->parentWidget();
    // findChildren counts every radio button below the shared parent, so the three named ones and
    // exactly one other sit there.
    EXPECT_EQ(group->findChildren<QRadioButton*>().size(), 4);
    for (const char* name : {"proc_sharplow_radio", "proc_sharpmedium_radio"})
        EXPECT_EQ(w<QRadioButton>(name)->parentWidget(), group);
    auto* colour = w<QComboBox>("proc_color_combo");
    EXPECT_EQ(colour->itemText(0), "Aucune");
    for (const char* line : {"H-alpha", "Calcium", "H Béta", "Pale", "Sodium", "Helium", "Magnesium"})
        EXPECT_GE(colour->findText(line), 0) << line;
    // Fixed item counts: three grid colours and nine entries in map_goto_combo.
    EXPECT_EQ(w<QComboBox>("grid_color_combo")->count(), 3);
    EXPECT_EQ(w<QComboBox>("map_goto_combo")->count(), 9);
    // Seven patterns, whatever fills them.
    EXPECT_EQ(w<QComboBox>("select_pattern_combo")->count(), 7);  // filled by the selection tab
    // Companions of the sharpening radio buttons of stacking and mosaic are in the form.
    EXPECT_GE(w<QRadioButton>("stack_sharplow_radio")->parentWidget()->findChildren<QRadioButton*>().size(), 2);
    // Exactly three radio buttons under the parent of mosa_sharpnone_radio.
    EXPECT_EQ(w<QRadioButton>("mosa_sharpnone_radio")->parentWidget()->findChildren<QRadioButton*>().size(), 3);
    // Views as the tools set them at start.
    EXPECT_FALSE(w<pel::ImageView>("stack_image_view")->isHistogramVisible());
    EXPECT_TRUE(w<pel::ImageView>("proc_view")->isHistogramVisible());
    // The ROI button of the SER view and the stack progress bar start hidden.
    EXPECT_TRUE(w<pel::ImageView>("ser_view")->roiButton()->isHidden());
    EXPECT_TRUE(w<QProgressBar>("stack_progress_bar")->isHidden());
}

TEST_F(GuiTest, NothingOverlapsAt1280x800) {
    open();
    // 1280 by 800 is the window size checked here.
    window->resize(1280, 800);
    auto* tabs = w<QTabWidget>("tab_main");
    for (int t = 0; t < tabs->count(); ++t) {
        tabs->setCurrentIndex(t);
        // Lets the layouts place the widgets of the newly shown tab before any geometry is
        // compared.
        QCoreApplication::processEvents();
        // Sibling widgets placed by layouts never overlap.
        for (QWidget* page : {tabs->widget(t), w<QStackedWidget>("panelWidget")->widget(t)}) {
            // Every widget of the tab page and of the panel page is taken as a parent, and only
            // its direct, visible, non-window widget children are compared pairwise in the
            // parent's coordinates; buttons at (0, 0, 100, 30) and (90, 0, 100, 30) would fail.
            for (QWidget* parent : page->findChildren<QWidget*>()) {
                QList<QWidget*> kids;
                for (QObject* o : parent->children())
                    if (auto* k = qobject_cast<QWidget*>(o); k && k->isVisible() && !k->isWindow()) kids << k;
                for (int i = 0; i < kids.size(); ++i)
                    for (int j = i + 1; j < kids.size(); ++j)
                        EXPECT_FALSE(kids[i]->geometry().intersects(kids[j]->geometry()))
                            << kids[i]->objectName().toStdString() << " / " << kids[j]->objectName().toStdString()
                            << " on tab " << t;
            }
        }
        // The image takes most of the window.
        auto views = tabs->widget(t)->findChildren<pel::ImageView*>();
        // Adds up the areas of all image views on the tab, which must exceed 90000 pixels; a
        // single 400 by 300 view gives 120000.
        int area = 0;
        for (auto* v : views) area += v->width() * v->height();
        EXPECT_GT(area, 300 * 300) << "tab " << t;
    }
}
