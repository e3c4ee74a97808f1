// The three writers (File > Save Image, ondrix-snapshot, ondrix-convert) write
// whole files or none: on a full disk the file that was there stays, no
// temporary file is left, the status is 1 with the reason; a picture counts as
// written only when its file is there.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QFileDialog>
#include <QImage>
#include <QMessageBox>
#include <dirent.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "examples/generators/MeshFiles.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WindowFixture.h"

namespace {

const std::string OldContents = "the file that was here before\n";

// Names in the folder other than . and ..
std::vector<std::string> namesIn(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

// The program run with files limited to `kilobytes` (ulimit -f), as on a disk
// that is full after that much; DISPLAY unset for the tools.
ProgramRun runLimited(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                      int kilobytes)
{
    std::vector<std::string> shellArgs{"-c", "ulimit -f " + std::to_string(kilobytes) + "; exec \"$0\" \"$@\"",
                                       program};
    shellArgs.insert(shellArgs.end(), args.begin(), args.end());
    return runProgram("/bin/sh", shellArgs, cwd, "", 120, {"DISPLAY"});
}

const std::string Scene = std::string(ONDRIX_EXAMPLES_DIR) + "/quad_paraboloid.ox";

}  // namespace

// Each tool on a "disk" that takes 4 KB: status 1 with the reason, the old
// file unchanged, nothing else left in the folder. With room, the new file.
TEST(AtomicWrites, ToolsOnAFullDiskKeepTheOldFile)
{
    const std::string dir = makeTempDir();
    ASSERT_TRUE(writePlyFile(torusMesh(3, 1, 64, 32, true), dir + "/torus.ply", false));
    struct Case {
        const char* program;
        std::vector<std::string> args;
        const char* output;
        const char* err;
    } cases[] = {
        {SNAPSHOT_BINARY, {Scene, "out/picture.png"}, "out/picture.png", "cannot write out/picture.png: "},
        {ONDRIX_CONVERT_BINARY, {"torus.ply", "out/torus.ox"}, "out/torus.ox", "cannot write \"out/torus.ox\": "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        mkdir((dir + "/out").c_str(), 0755);
        writeFile(dir, c.output, OldContents);
        const ProgramRun full = runLimited(c.program, c.args, dir, 4);
        EXPECT_EQ(full.status, 1) << full.out << full.err;
        EXPECT_NE(full.err.find(c.err), std::string::npos) << full.err;
        EXPECT_NE(full.err.find("File too large"), std::string::npos) << full.err;
        EXPECT_EQ(full.out.find("written"), std::string::npos) << full.out;
        EXPECT_EQ(readFile(dir + "/" + c.output), OldContents);
        EXPECT_EQ(namesIn(dir + "/out").size(), 1u);

        const ProgramRun room = runLimited(c.program, c.args, dir, 100000);
        EXPECT_EQ(room.status, 0) << room.err;
        EXPECT_NE(readFile(dir + "/" + c.output), OldContents);
        EXPECT_EQ(namesIn(dir + "/out").size(), 1u);
        unlink((dir + "/" + c.output).c_str());
    }
}

// A worker killed at any moment leaves no cut picture under the final name:
// either none, or a complete one.
TEST(AtomicWrites, KilledSnapshotLeavesNoCutPicture)
{
    const std::string dir = makeTempDir();
    const std::string picture = dir + "/big.png";
    for (int ms = 200; ms <= 3000; ms += 400) {
        SCOPED_TRACE(ms);
        unlink(picture.c_str());
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            unsetenv("DISPLAY");
            execl(SNAPSHOT_BINARY, SNAPSHOT_BINARY, "--size", "2400x2400", Scene.c_str(), picture.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        if (access(picture.c_str(), F_OK) == 0) {
            EXPECT_EQ(QImage(QString::fromStdString(picture)).size(), QSize(2400, 2400));
        }
    }
    // The folder holds at most the picture and the temporary files of killed writes.
    for (const std::string& name : namesIn(dir))
        EXPECT_TRUE(name == "big.png" || name.rfind(".big.png.", 0) == 0) << name;
}

// A scene that ends the program at evaluation (a triangular patch above
// degree 40 ends with status 0) writes no picture: the run fails, and the
// batch summary counts only pictures that are there.
TEST(AtomicWrites, FatalSceneEndIsAFailureInRunAndBatch)
{
    const std::string dir = makeTempDir();
    std::string over = "3 41\n";
    for (int i = 0; i <= 41; ++i)
        for (int j = 0; i + j <= 41; ++j)
            over += std::to_string(i) + " " + std::to_string(j) + " " + std::to_string((i * j) % 3) + "\n";
    writeFile(dir, "over.ox", over);
    const ProgramRun single = runLimited(SNAPSHOT_BINARY, {"over.ox", "over.png"}, dir, 100000);
    EXPECT_NE(single.status, 0);
    EXPECT_NE(single.out.find("Maximum degree 40 reached"), std::string::npos) << single.out;
    EXPECT_NE(single.err.find("no picture written"), std::string::npos) << single.err;
    EXPECT_NE(access((dir + "/over.png").c_str(), F_OK), 0);

    const ProgramRun batch = runLimited(SNAPSHOT_BINARY, {"--out-dir", "pictures", "over.ox", Scene}, dir, 100000);
    EXPECT_EQ(batch.status, 1) << batch.out << batch.err;
    EXPECT_NE(batch.out.find("1 of 2 pictures written to pictures"), std::string::npos) << batch.out;
    EXPECT_NE(access((dir + "/pictures/over.png").c_str(), F_OK), 0);
    EXPECT_EQ(access((dir + "/pictures/quad_paraboloid.png").c_str(), F_OK), 0);
}

// File > Save Image on a full disk: the box gives the reason, the old file
// stays, no temporary file is left.
TEST(AtomicWrites, SaveImageOnAFullDiskKeepsTheOldFile)
{
    WindowFixture w;
    w.openWithArgs({Scene});
    const std::string target = w.dir + "/view.png";
    writeFile(w.dir, "view.png", OldContents);
    const size_t before = namesIn(w.dir).size();
    w.modals.setHandler([&](QWidget* modal) {
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            // The old file is replaced on purpose: no question about it.
            dialog->setOption(QFileDialog::DontConfirmOverwrite);
            typeIntoFileDialog(dialog, target);
            static_cast<QDialog*>(dialog)->accept();
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            box->button(QMessageBox::Ok)->click();
        }
    });
    struct rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &small);
    w.action("actionSaveImage")->trigger();
    w.wait();
    setrlimit(RLIMIT_FSIZE, &saved);
    ASSERT_EQ(w.modals.seen.size(), 2u);
    const ModalRecord& box = w.modals.seen[1];
    EXPECT_EQ(box.text, "Saving the image \"" + target + "\"");
    EXPECT_NE(box.informative.find("File too large"), std::string::npos) << box.informative;
    EXPECT_EQ(readFile(target), OldContents);
    EXPECT_EQ(namesIn(w.dir).size(), before);

    // With room again, the picture replaces the old file.
    w.modals.seen.clear();
    w.action("actionSaveImage")->trigger();
    w.wait();
    EXPECT_EQ(w.modals.seen.size(), 1u);
    EXPECT_FALSE(QImage(QString::fromStdString(target)).isNull());
    EXPECT_EQ(namesIn(w.dir).size(), before);
}
