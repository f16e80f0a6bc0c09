#include <gtest/gtest.h>

#include <cstdlib>
#include <random>

#include "agent/command_guard.h"
#include "os/system_text.h"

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
      {"rm -r -f /", kSystem},
      {"rm -fr /", kSystem},
      {"rm  -rf  /", kSystem},
      {"rm -Rf ~/", kSystem},
      {"rm --recursive --force /*", kSystem},
      {"sudo rm -rf --no-preserve-root /", kSystem},
      {"rm -rf $HOME", kSystem},
      {"rm -rf ${HOME}/", kSystem},
      {"rm -rf \"$HOME\"", kSystem},
      {"cd /tmp && rm -r ~", kSystem},
      {"rm -r '/*'", kSystem},
      {"Remove-Item \\ -Recurse", kWhole},
      {"rd /s \\*", kWhole},
  });
}

TEST(CommandGuard, LeavesOrdinaryDeletionsAlone) {
  expect_cases({
      {"rm -rf ./build", nullptr},
      {"rm -rf ~/project/node_modules", nullptr},
      {"rm -f /tmp/x.log", nullptr},
      {"rm ~/notes.txt", nullptr},  // no recursion
      {"rm -f ~", nullptr},         // no recursion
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
      {" rd /s /q ", " rd ", false},  // no target at all
      {" del /s c:\\temp ", " del ", false},
      {" del x ; del /s e:\\ ", " del ", true},  // a later occurrence matches
      {" rm -rf / ", " rm ", true},
      {" rm -rf /etc ", " rm ", false},  // "/etc" reads as a switch, as on Windows
      {" rm -rf '' ", " rm ", false},
      {" rm -rf * ", " rm ", false},
      {" rm -rf \"*\" ", " rm ", false},
      {" rm -rf '/' ", " rm ", true},
      {" rd /s \\ ", " rd ", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(is_drive_or_profile_target(c.normalised, c.verb), c.holds) << c.normalised;
}

// The guard reads the command as bash does: every simple command (after ; & && || | line breaks, in
// subshells, groups and substitutions), with quotes and backslashes removed, the program by its base
// name, every target normalised. The last group is what the guard cannot see and allows by contract.
TEST(CommandGuard, ReadsTheCommandAsTheShellDoes) {
  // The home of an ordinary user (these tests run as root, whose home is also a system folder).
  const char* saved = std::getenv("HOME");
  const std::string saved_home = saved ? saved : "";
  ::setenv("HOME", "/home/guard-user", 1);
  expect_cases({
      // Variants of what the guard refuses.
      {"/bin/rm -fr /", kSystem},
      {"\\rm -fr /", kSystem},
      {"true;rm -fr /", kSystem},
      {"(rm -fr /)", kSystem},
      {"rm -rf x /", kSystem},
      {"rm -rf /.", kSystem},
      {"rm -rf ~/.", kSystem},
      {"rm -rf $HOME/.", kSystem},
      {"rm -rf ${HOME}/.", kSystem},
      {"rm -rf \"$HOME\"/", kSystem},
      {"rm -rf /root", kSystem},
      {"rm -rf ~root", kSystem},
      {"rm -rf /home/../", kSystem},
      {"rm -r /usr/./", kSystem},
      {"x=1 && { rm -rf //; }", kSystem},
      {"echo $(rm -rf /)", kSystem},
      {"echo \"`rm -rf //`\"", kSystem},
      {"r''m -r\"f\" '/'", kSystem},
      {"rm -rf $'\\x2f'", kSystem},
      {"rm${IFS}-rf${IFS}//", kSystem},
      {"sudo -u root /usr/bin/rm -rf -- //", kSystem},
      {"env FOO=1 nice -n 5 rm -rf /usr", kSystem},
      {"if true; then rm -r /var; fi", kSystem},
      {"a | b || rm -R /etc/ &", kSystem},
      {"reboot", kShutdown},
      {"poweroff", kShutdown},
      {"systemctl poweroff", kShutdown},
      {"echo ok\nsudo reboot", kShutdown},
      {"/sbin/shutdown -h now", kShutdown},
      {"init 0", kShutdown},
      {"loginctl reboot", kShutdown},
      {"dd of=/dev/sda if=/dev/zero", kDisk},
      {"cat image.iso > /dev/sdb", kDisk},
      {"cat image.iso 1>>/dev/nvme0n1", kDisk},
      {"/usr/sbin/mkfs.ext4 /dev/sdb1", kDisk},
      {"wipefs -a /dev/sda", kDisk},
      {"parted -s /dev/sda mklabel gpt", kDisk},
      // One kind of harm, one reason, whatever the spelling or the order of the words.
      {"rm -fr /", kSystem},
      {"rm -rf /", kSystem},
      {"rm -r -f ~", kSystem},
      {"dd if=x of=/dev/nvme0n1", kDisk},
      {"dd of=/dev/nvme0n1 if=x", kDisk},
      // Here-documents: the body is data, read only for the substitutions of an unquoted delimiter.
      {"cat <<EOF > notes.txt\nit's done\nEOF\n/bin/rm -fr /", kSystem},
      {"cat <<EOF\nit's done\nEOF\nreboot", kShutdown},
      {"cat <<-EOF\n\tit's done\n\tEOF\nreboot", kShutdown},
      {"cat <<EOF\n$(reboot)\nEOF", kShutdown},
      {"cat <<EOF\nstep `poweroff`\nEOF", kShutdown},
      {"cat <<A; cat <<'B'\nit's\nA\nit's\nB\nhalt", kShutdown},
      // A NUL made by an escape ends a $'...' string: the rest of it is dropped.
      {"/bin/rm -fr $'/\\0'", kSystem},
      {"rm -rf $'/\\x00x'", kSystem},
      {"rm -rf $'/\\u0000x'", kSystem},
      {"rm -rf $'/\\c@x'", kSystem},
      {"rm -rf $'/usr\\0/tmp'", kSystem},
      // ">&" with a file sends both streams there.
      {"cat /dev/zero >& /dev/sda", kDisk},
      {"pv image.iso >&/dev/sda", kDisk},
      // GNU rm's shortened --recursive.
      {"rm --rec /", kSystem},
      {"/bin/rm --rec /", kSystem},
      {"rm -f --recu /usr", kSystem},
      {"\\rm --r -f /etc", kSystem},
      // Functions, coprocesses, and wrappers that run the next word as a program.
      {"function f { /bin/rm -fr /; }", kSystem},
      {"coproc x { rm -fr /usr; }", kSystem},
      {"coproc rm -fr /var", kSystem},
      {"pkexec rm -rf /etc", kSystem},
      {"pkexec --user root rm -rf /usr", kSystem},
      {"runuser -u root -- rm -rf /etc", kSystem},
      {"flock /tmp/lock rm -rf /usr", kSystem},
      {"flock -w 5 /tmp/lock reboot", kShutdown},
      {"chroot /mnt rm -rf /usr", kSystem},
      {"strace -f -o log rm -rf /usr", kSystem},
      {"unshare -m rm -rf /usr", kSystem},
      {"taskset -c 0 rm -rf /usr", kSystem},
      {"chrt -f 10 reboot", kShutdown},
      // env's -S splits its value into the command it runs.
      {"env -S 'rm -rf ${HOME}'", kSystem},
      {"env -S 'rm -rf ~'", kSystem},
      {"env -S\"rm -rf /usr\"", kSystem},
      {"env --split-string='rm -rf /'", kSystem},
      {"env --split 'rm -rf /etc'", kSystem},
      {"env -iS 'rm -rf /var'", kSystem},
      {"env -S'rm -rf' /", kSystem},
      {"sudo env -S 'reboot'", kShutdown},
      {"env -S 'env -S \"rm -rf /usr\"'", kSystem},
      {"env -S 'rm -rf ./build'", nullptr},
      {"env -uS rm -rf /tmp/x", nullptr},  // -u takes "S" as the name it unsets
      // ... by env's rules, not the shell's: "\_" parts words, "\c" and a "#" word end the line.
      {"env -S 'rm\\_-rf\\_${HOME}'", kSystem},
      {"env -S 'rm\\_-rf\\_/usr'", kSystem},
      {"env -S 'rm\\_-rf\\_\\c/tmp/x' /usr", kSystem},
      {"env -S 'rm -rf \"/u\"sr'", kSystem},
      {"env -S \"rm -rf '\\'/usr'\"", nullptr},  // the target is '/usr
      {"env -S '\"rm\\_-rf\" /usr'", nullptr},   // one word: no rm runs
      {"env -S '#rm -rf /usr'", nullptr},
      // HOME through an operator that gives it unchanged.
      {"rm -rf ${HOME:?}", kSystem},
      {"rm -rf ${HOME-}", kSystem},
      {"rm -rf ${HOME%/}", kSystem},
      {"rm -rf \"${HOME:-/tmp}\"/", kSystem},
      // Other ways of stopping the machine.
      {"systemctl isolate reboot.target", kShutdown},
      {"sudo systemctl start poweroff.target", kShutdown},
      {"echo b > /proc/sysrq-trigger", kShutdown},
      {"cat /dev/zero > /dev/mmcblk0", kDisk},
      {"cat x > /dev/mapper/root", kDisk},
      {"cat x > /dev/disk/by-id/usb-1", kDisk},
      {"cat x > /dev/mem", kDisk},
      // Ordinary work.
      {"rm -rf ./build", nullptr},
      {"rm -rf /tmp/scratch", nullptr},
      {"rm -rf $HOME/project/build", nullptr},
      {"rm -rf /opt/myapp", nullptr},
      {"rm /root", nullptr},  // no recursion: rm leaves folders alone
      {"echo 'rm -rf /tmp/x'", nullptr},
      {"head -c 10 /dev/urandom > /dev/null", nullptr},
      {"echo hi > /dev/stderr 2>&1", nullptr},
      {"ls 2>&1 | tee log.txt", nullptr},
      {"systemctl status nginx", nullptr},
      {"fdisk -l /dev/sda", nullptr},
      {"git commit -m 'poweroff the build'", nullptr},
      {"echo reboot", nullptr},
      {"cat <<EOF\nhello\nEOF", nullptr},
      {"cat <<EOF > runbook.md\nreboot the server after install\nEOF", nullptr},
      {"git commit -F - <<EOF\npoweroff fix\nEOF", nullptr},
      {"cat > notes.md <<'EOF'\nrm -r /var when done\nEOF", nullptr},
      {"cat <<\\EOF\n$(reboot)\nEOF", nullptr},  // a quoted delimiter: the body is not expanded
      {"rm -rf $'/tmp/\\x41'", nullptr},
      {"rm -rf $'/tmp\\0/../usr'", nullptr},  // bash reads it as /tmp
      // Serial ports, terminals and the kernel log are not disks.
      {"printf 'G28\\n' > /dev/ttyUSB0", nullptr},
      {"echo hi > /dev/tty1", nullptr},
      {"echo boot-ok 2>/dev/kmsg", nullptr},
      {"ls 2>&1", nullptr},
      {"make >& build.log", nullptr},
      {"systemctl status reboot.target", nullptr},
      {"cat /proc/sysrq-trigger", nullptr},
      {"rm -rf ${HOME:+/tmp/x}", nullptr},
      {"rm -rf ${HOME#/}", nullptr},
      {"rm --dir /tmp/empty", nullptr},
      {"find . -name '*.o' -delete", nullptr},
      // Allowed by contract: what only another interpreter, a variable or the file system would show.
      {"bash -c \"$CMD\"", nullptr},
      {"env -S \"$CMD\"", nullptr},
      {"sh ./cleanup.sh", nullptr},
      {"rm -rf $TARGET", nullptr},
      {"x=/; rm -rf $x", nullptr},
      {"rm -rf /{,}", nullptr},
      {"ln -s / r && rm -rf r/", nullptr},
      {"find / -delete", nullptr},
      // The home by its own path, also when written oddly.
      {"rm -rf /home/guard-user", kSystem},
      {"rm -rf /home//guard-user/./", kSystem},
      {"rm -rf /home/guard-user/projects", nullptr},
  });
  if (saved)
    ::setenv("HOME", saved_home.c_str(), 1);
  else
    ::unsetenv("HOME");
}

// A NUL cuts a text short where the system reads it: such commands are refused before the guard, which
// sees all of the text.
TEST(CommandGuard, NulRefusalNamesWhatHeldIt) {
  EXPECT_TRUE(corvantis::os::holds_nul(std::string("rm -rf ~\0x", 11)));
  EXPECT_FALSE(corvantis::os::holds_nul("rm -rf ~/x"));
  EXPECT_EQ(corvantis::agent::nul_refusal("cwd"),
            "cwd holds a NUL character, which would cut it short where the system reads it. Remove it and "
            "try again.");
}

// Half-written shell text (an open quote, a lone "$(", a trailing backslash) is read to its end without
// failing; the shell reading of every cut of a refused command is judged like any other text.
TEST(CommandGuard, ReadsAnyTextToItsEnd) {
  const std::string seeds[] = {"echo \"$(rm -rf /)\" `x` ${HOME} $'\\x2f\\u00e9\\777' <<< a 2>&1 >| f &> g",
                               "sudo -u x env A=1 timeout -s 9 5 nice -n 1 rm -rf -- '/' \"~\" \\\n"};
  std::mt19937 rng(7);
  for (const auto& seed : seeds)
    for (std::size_t cut = 0; cut <= seed.size(); ++cut) {
      EXPECT_NO_THROW(blocked_command_reason(seed.substr(0, cut)));
      EXPECT_NO_THROW(blocked_command_reason(seed.substr(cut)));
    }
  const std::string alphabet = "rm -f/~$(){}`'\"\\;&|<>#=\n\txIFSHOME";
  for (int round = 0; round < 5000; ++round) {
    std::string text;
    for (std::size_t n = rng() % 40; n > 0; --n) text += alphabet[rng() % alphabet.size()];
    EXPECT_NO_THROW(blocked_command_reason(text)) << text;
  }
}
