/*
 * Checks how the config and log folders are derived from HOME, the XDG variables and
 * STRIPVAULT_CONFIG_DIR. It also checks that the program folder holds the test binary, and that
 * the user name and placement section come from the effective user.
 */
#include "foundation/app_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "foundation/config.h"
#include "tests/foundation/scoped_env.h"

namespace {

TEST(AppFolders, ConfigAndLogFoldersFollowTheEnvironment) {
  // The test program has no Stripvault.ini beside it, so it is not portable.
  ASSERT_FALSE(IsPortableMode());
  QTemporaryDir home;
  ScopedEnv h("HOME", home.path().toUtf8());
  {
    ScopedEnv c("STRIPVAULT_CONFIG_DIR", QByteArray());
    ScopedEnv x("XDG_CONFIG_HOME", QByteArray());
    ScopedEnv s("XDG_STATE_HOME", QByteArray());
    // With the overrides cleared, both folders fall back under HOME, and each file name is
    // appended to its folder.
    EXPECT_EQ(home.path() + "/.config/stripvault", ConfigFolder());
    EXPECT_EQ(home.path() + "/.config/stripvault/Stripvault.ini", IniFilePath());
    EXPECT_EQ(home.path() + "/.local/state/stripvault", LogFolder());
    EXPECT_EQ(home.path() + "/.local/state/stripvault/Stripvault.log", LogFilePath());
  }
  {
    ScopedEnv c("STRIPVAULT_CONFIG_DIR", QByteArray());
    ScopedEnv x("XDG_CONFIG_HOME", "/xdg/conf");
    ScopedEnv s("XDG_STATE_HOME", "/xdg/state/");
    EXPECT_EQ(QStringLiteral("/xdg/conf/stripvault"), ConfigFolder());
    // The trailing slash on XDG_STATE_HOME does not produce a double slash.
    EXPECT_EQ(QStringLiteral("/xdg/state/stripvault"), LogFolder());
  }
  {
    // Relative XDG paths are invalid and ignored.
    ScopedEnv x("XDG_CONFIG_HOME", "relative/conf");
    ScopedEnv c("STRIPVAULT_CONFIG_DIR", "/tmp/sv-test-config");
    // The explicit config folder wins over XDG_CONFIG_HOME and is used as given.
    EXPECT_EQ(QStringLiteral("/tmp/sv-test-config"), ConfigFolder());
    EXPECT_EQ(QStringLiteral("/tmp/sv-test-config/Stripvault.ini"), IniFilePath());
  }
}

TEST(AppFolders, ProgramFolderHoldsTheTestProgram) {
  EXPECT_TRUE(QDir(ProgramFolder()).exists(QStringLiteral("foundation_tests")));
}

TEST(AppFolders, UserNameAndPlacementSection) {
  // Reads the login name of the effective user, which CurrentUserName must match.
  const passwd* pw = ::getpwuid(::geteuid());
  ASSERT_NE(nullptr, pw);
  EXPECT_EQ(QString::fromLocal8Bit(pw->pw_name), CurrentUserName());
  EXPECT_EQ(CurrentUserName() + "-Positions", TConfig::GetPositionString());
}

}  // namespace
