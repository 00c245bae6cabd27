// The friend's link as the friend dialog draws it: the QR code on the screen, read back by a real
// decoder (zbarimg) from the frame the desktop backend drew, is the link.
#include <gtest/gtest.h>

#include <cstdio>

#include "OffscreenGame.h"
#include "game/FriendDialog.h"

namespace game::test {
namespace {

class FriendQrTest : public OffscreenGame {
  protected:
    // What zbarimg reads in the picture: one line per code found.
    static std::string Decode(const std::filesystem::path& picture) {
        const std::string command = "zbarimg --raw -q '" + picture.string() + "' 2>/dev/null";
        std::FILE* pipe = popen(command.c_str(), "r");
        if (pipe == nullptr) {
            return "<zbarimg did not run>";
        }
        std::string out;
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
            out += buffer;
        }
        pclose(pipe);
        return out;
    }
};

TEST_F(FriendQrTest, TheQrCodeOnTheScreenReadsBackAsTheLink) {
    ASSERT_TRUE(backend.Create(host.GetEngine()));
    OverlayCanasCtrl& overlay = *host.Scene().overlay.overlayCanvasCtrl;
    for (const std::string link : {"http://192.168.1.20:8080/?join=K7MP9Q",
                                   "https://relay.example.org:8443/tictactics.html?join=ZZ2345"}) {
        SCOPED_TRACE(link);
        ShowFriendDialog(overlay, FRIEND_STEP::WAITING, std::nullopt, "K7MP9Q", link);
        Settle();
        Draw("qr");
        EXPECT_EQ(Decode(dir.path / "qr.png"), link + "\n");
    }
    // Without a link (the desktop) no code is drawn, and nothing is read.
    ShowFriendDialog(overlay, FRIEND_STEP::WAITING, std::nullopt, "K7MP9Q");
    Settle();
    Draw("plain");
    EXPECT_EQ(Decode(dir.path / "plain.png"), "");
}

}  // namespace
}  // namespace game::test
