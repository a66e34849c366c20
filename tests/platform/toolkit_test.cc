/*
 * Checks where messages, questions and file choosers go: to a silent toolkit when none is set, or
 * to a scripted one that answers from prepared queues and keeps a log. The current toolkit is
 * shared state, so tests that need the silent one first set null, and ScopedToolkit puts the
 * previous one back when it ends. OpenDialog::Execute asks whichever toolkit is current, so
 * answers must be queued before the call that takes them.
 */
#include "platform/toolkit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/scripted_toolkit.h"

namespace tessellon::platform {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(ToolkitTest, SilentStandInDoesNothingOnTheUsersBehalf) {
  SetCurrentToolkit(nullptr);
  Toolkit& silent = CurrentToolkit();
  silent.ShowMessage("hello");
  // Without a user, the answer is the one that declines: Cancel where the buttons offer it,
  // otherwise No.
  EXPECT_EQ(silent.Confirm("Save x?", ConfirmButtons::kYesNoCancel), ModalResult::kCancel);
  EXPECT_EQ(silent.Confirm("Overwrite x?", ConfirmButtons::kYesNo), ModalResult::kNo);
  OpenDialog dialog;
  dialog.FileName = "before";
  EXPECT_FALSE(dialog.Execute());
  EXPECT_EQ(dialog.FileName, "before");
}

TEST(ToolkitTest, ScopedToolkitInstallsAndRestores) {
  SetCurrentToolkit(nullptr);
  Toolkit* silent = &CurrentToolkit();
  ScriptedToolkit outer;
  {
    ScopedToolkit outer_scope(outer);
    EXPECT_EQ(&CurrentToolkit(), &outer);
    ScriptedToolkit inner;
    {
      // Each scope is declared after its toolkit and so ends first, which means the current
      // toolkit is switched back before the installed one is destroyed.
      ScopedToolkit inner_scope(inner);
      EXPECT_EQ(&CurrentToolkit(), &inner);
    }
    EXPECT_EQ(&CurrentToolkit(), &outer);
  }
  EXPECT_EQ(&CurrentToolkit(), silent);
}

TEST(ScriptedToolkitTest, AnswersFromTheScriptAndLogsEverything) {
  ScriptedToolkit toolkit;
  ScopedToolkit scope(toolkit);
  // Confirm answers are taken in the order queued: Yes goes to the save question, No to the
  // overwrite question.
  toolkit.AnswerConfirm(ModalResult::kYes);
  toolkit.AnswerConfirm(ModalResult::kNo);
  toolkit.AnswerChooser("/data/words.txt");
  // An empty optional scripts a cancelled chooser; it is still an answer, so the call does not
  // count as unexpected.
  toolkit.AnswerChooser(std::nullopt);

  CurrentToolkit().SetBusyCursor();
  EXPECT_TRUE(toolkit.busy);
  CurrentToolkit().ProcessMessages();
  CurrentToolkit().ProcessMessages();
  CurrentToolkit().SetNormalCursor();
  EXPECT_FALSE(toolkit.busy);
  // ProcessMessages is only counted; the log expected below has no entry for it.
  EXPECT_EQ(toolkit.yields, 2);
  CurrentToolkit().ShowMessage("File a.dic not found");
  EXPECT_EQ(CurrentToolkit().Confirm("Save a.dic?", ConfirmButtons::kYesNoCancel),
            ModalResult::kYes);
  EXPECT_EQ(CurrentToolkit().Confirm("Overwrite a.dic?", ConfirmButtons::kYesNo), ModalResult::kNo);

  OpenDialog dialog;
  dialog.Title = "Select Large dictionary";
  dialog.InitialDir = "/opt/t/";
  dialog.FileName = "old.dic";
  EXPECT_TRUE(dialog.Execute());
  EXPECT_EQ(dialog.FileName, "/data/words.txt");
  ASSERT_TRUE(toolkit.last_chooser.has_value());
  EXPECT_EQ(toolkit.last_chooser->FileName, "old.dic");  // the settings as shown
  dialog.Title = "Second";
  dialog.InitialDir = "";
  EXPECT_FALSE(dialog.Execute());
  // A cancelled chooser leaves the name from the earlier choice in place.
  EXPECT_EQ(dialog.FileName, "/data/words.txt");
  EXPECT_EQ(toolkit.last_chooser->Title, "Second");

  EXPECT_THAT(
      toolkit.log,
      ElementsAre("busy", "normal", "message: File a.dic not found",
                  "confirm: Save a.dic? [Yes/No/Cancel]", "confirm: Overwrite a.dic? [Yes/No]",
                  "chooser: Select Large dictionary | /opt/t/", "chooser: Second | "));
  EXPECT_THAT(toolkit.messages, ElementsAre("File a.dic not found"));
  EXPECT_THAT(toolkit.unexpected, IsEmpty());
  EXPECT_TRUE(toolkit.ScriptUsedUp());
}

TEST(ScriptedToolkitTest, UnscriptedDialogsAreRecordedAndDeclined) {
  ScriptedToolkit toolkit;
  EXPECT_TRUE(toolkit.ScriptUsedUp());
  EXPECT_EQ(toolkit.Confirm("Save a?", ConfirmButtons::kYesNoCancel), ModalResult::kCancel);
  EXPECT_EQ(toolkit.Confirm("Overwrite a?", ConfirmButtons::kYesNo), ModalResult::kNo);
  OpenDialog dialog;
  dialog.Title = "T";
  dialog.InitialDir = "/d/";
  dialog.FileName = "kept";
  // No ScopedToolkit is in force here, so the scripted toolkit is called directly;
  // dialog.Execute() would ask the current one instead.
  EXPECT_FALSE(toolkit.ExecuteOpenDialog(dialog));
  EXPECT_EQ(dialog.FileName, "kept");
  toolkit.ShowMessage("a message is never unexpected");
  EXPECT_THAT(toolkit.unexpected,
              ElementsAre("confirm: Save a? [Yes/No/Cancel]", "confirm: Overwrite a? [Yes/No]",
                          "chooser: T | /d/"));
  // Two questions, one chooser and the message: all four are logged, though only the first three
  // are unexpected.
  EXPECT_EQ(toolkit.log.size(), 4u);

  // A scripted answer left over shows in ScriptUsedUp.
  toolkit.AnswerChooser(std::nullopt);
  EXPECT_FALSE(toolkit.ScriptUsedUp());
  toolkit.AnswerConfirm(ModalResult::kCancel);
  // A scripted answer comes back as given, even Cancel for Yes/No buttons, where an unscripted
  // question gets No. The chooser answer queued earlier does not get in its way and is still
  // waiting afterwards.
  EXPECT_EQ(toolkit.Confirm("Overwrite b?", ConfirmButtons::kYesNo), ModalResult::kCancel);
  EXPECT_FALSE(toolkit.ScriptUsedUp());
  EXPECT_FALSE(toolkit.ExecuteOpenDialog(dialog));
  EXPECT_TRUE(toolkit.ScriptUsedUp());
  EXPECT_EQ(toolkit.unexpected.size(), 3u);
}

}  // namespace
}  // namespace tessellon::platform
