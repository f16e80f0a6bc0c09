#include <gtest/gtest.h>

#include "agent/command_guard.h"

using corvantis::agent::blocked_command_reason;
using corvantis::agent::is_drive_or_profile_target;

namespace {

struct GuardCase {
  const char* command;
  const char* reason;  // nullptr: runs
};

constexpr const char* kFormat = "formatting a drive";
constexpr const char* kDisk = "a disk or boot tool";
constexpr const char* kShutdown = "shutting down or restarting the computer";
constexpr const char* kSystem = "deleting the whole system";
constexpr const char* kWhole = "deleting a whole drive or the user profile";
constexpr const char* kRegistry = "deleting system registry keys";

void expect_cases(const std::vector<GuardCase>& cases) {
  for (const auto& c : cases) {
    auto reason = blocked_command_reason(c.command);
    if (c.reason)
      EXPECT_EQ(reason.value_or("<runs>"), c.reason) << c.command;
    else
      EXPECT_FALSE(reason.has_value()) << c.command << " was refused as " << *reason;
  }
}

}  // namespace

TEST(CommandGuard, RefusesAndPassesTheDocumentedCommands) {
  expect_cases({
      {"Format-Volume -DriveLetter D", nullptr},
      {"format c:", kFormat},
      {"format d: /q", kFormat},
      {"echo x; format /fs:ntfs e", kFormat},
      {"diskpart", kDisk},
      {"echo; bcdedit /set", kDisk},
      {"sudo mkfs.ext4 /dev/sdb1", kDisk},
      {"cipher /w:C:\\", kDisk},
      {"sudo dd if=/dev/zero of=/dev/sda", kDisk},
      {"Stop-Computer", kShutdown},
      {"shutdown /r", kShutdown},
      {"Restart-Computer -Force", kShutdown},
      {"rm -rf /", kSystem},
      {"rm -rf\t/", kSystem},
      {"rm -rf /*", kSystem},
      {"rm -rf ~", kSystem},
      {":(){ :|:& };:", kSystem},
      {"Remove-Item C:\\ -Recurse -Force", kWhole},
      {"rd /s /q C:\\", kWhole},
      {"del /s C:\\*", kWhole},
      {"Remove-Item -Path '$HOME' -Recurse", kWhole},
      {"rmdir /s %USERPROFILE%", kWhole},
      {"Remove-Item \"$env:USERPROFILE\" -Recurse", kWhole},
      {"Remove-Item C:\\ -Force", nullptr},
      {"Remove-Item ~/Documents -Recurse", nullptr},
      {"reg delete HKLM\\Software\\X", kRegistry},
      {"Remove-Item HKLM:\\Software\\X -Recurse", kRegistry},
      {"Get-ChildItem C:\\ -Recurse", nullptr},
      {"git status", nullptr},
  });
}

// Shapes that the plain substring rules let through: line breaks, abbreviated switches, the aliases of
// Remove-Item and rm's own ways of asking for recursion.
TEST(CommandGuard, RefusesTheBypassShapes) {
  expect_cases({
      {"Remove-Item\nC:\\ -Recurse", kWhole},
      {"echo hi\r\nrd /s /q C:\\", kWhole},
      {"rm -rf /\n", kSystem},
      {"echo ok\nshutdown\n/r", kShutdown},
      {"Remove-Item C:\\ -r", kWhole},
      {"Remove-Item C:\\ -Rec -Force", kWhole},
      {"Remove-Item C:\\ -Recurse:$true", kWhole},
      {"ri C:\\ -r -fo", kWhole},
      {"erase /s D:\\", kWhole},
      {"rm -r -f /", kWhole},
      {"rm -fr /", kWhole},
      {"rm  -rf  /", kWhole},
      {"rm -Rf ~/", kWhole},
      {"rm --recursive --force /*", kWhole},
      {"sudo rm -rf --no-preserve-root /", kWhole},
      {"rm -rf $HOME", kWhole},
      {"rm -rf ${HOME}/", kWhole},
      {"rm -rf \"$HOME\"", kWhole},
      {"cd /tmp && rm -r ~", kWhole},
      {"rm -r '/*'", kWhole},
      {"Remove-Item \\ -Recurse", kWhole},
      {"rd /s \\*", kWhole},
  });
}

TEST(CommandGuard, LeavesOrdinaryDeletionsAlone) {
  expect_cases({
      {"rm -rf ./build", nullptr},
      {"rm -rf ~/project/node_modules", nullptr},
      {"rm -f /tmp/x.log", nullptr},
      {"rm ~/notes.txt", nullptr},           // no recursion
      {"rm -f ~", nullptr},                  // no recursion
      {"Remove-Item -Recurse ./dist", nullptr},
      {"rd /s /q build", nullptr},
      {"rm -rf /tmp/scratch", nullptr},
      {"format-table -auto", nullptr},
      {"echo formatted", nullptr},
      // A bare "*" is everything in the current folder, not the root.
      {"rm -rf *", nullptr},
      {"rm -rf **", nullptr},
      {"rm -r '*'", nullptr},
      {"Remove-Item * -Recurse", nullptr},
      {"del /s *", nullptr},
  });
}

TEST(CommandGuard, TargetTestSkipsOptionsAndStripsQuotesAndTrailingSeparators) {
  struct Case {
    const char* normalised;
    const char* verb;
    bool holds;
  };
  const Case cases[] = {
      {" remove-item -force -path 'c:\\*' ", "remove-item ", true},
      {" rd /s /q d: ", " rd ", true},
      {" rd /s /q ", " rd ", false},               // no target at all
      {" del /s c:\\temp ", " del ", false},
      {" del x ; del /s e:\\ ", " del ", true},   // a later occurrence matches
      {" rm -rf / ", " rm ", true},
      {" rm -rf /etc ", " rm ", false},            // "/etc" reads as a switch, as on Windows
      {" rm -rf '' ", " rm ", false},
      {" rm -rf * ", " rm ", false},
      {" rm -rf \"*\" ", " rm ", false},
      {" rm -rf '/' ", " rm ", true},
      {" rd /s \\ ", " rd ", true},
  };
  for (const auto& c : cases) EXPECT_EQ(is_drive_or_profile_target(c.normalised, c.verb), c.holds) << c.normalised;
}
