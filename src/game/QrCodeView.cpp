// QrCodeView: the modules of qrcodegen's code as rectangles of the element.
#include "game/QrCodeView.h"

#include <optional>

#include <qrcodegen/qrcodegen.hpp>

#include <spdlog/spdlog.h>

#include "engine/Image.h"
#include "engine/RectTransform.h"
#include "engine/SceneObject.h"

namespace game {

namespace {

// Encodes a text with qrcodegen and builds the code from child elements of a square. The old
// children are destroyed before encoding, so a text that is too long leaves nothing shown. One
// white field fills the square, and each run of dark modules in a row becomes one rectangle on it,
// placed by fractions so that it scales with the field.
constexpr int QUIET_ZONE = 4;  // modules of white around the code

engine::SceneObject& Cell(engine::SceneObject& parent, std::string name, glm::vec2 min, glm::vec2 max,
                          glm::vec4 color) {
    auto& cell = parent.CreateChild(std::move(name));
    auto* rect = cell.AddBehaviour<engine::RectTransform>();
    rect->anchorMin = min;
    rect->anchorMax = max;
    rect->pivot = glm::vec2(0.5f);
    // With no size beyond the anchors, the rectangle covers exactly min to max at whatever size
    // the parent has.
    rect->sizeDelta = glm::vec2(0.0f);
    rect->anchoredPosition = glm::vec2(0.0f);
    cell.AddBehaviour<engine::Image>()->color = color;
    return cell;
}

}  // namespace

bool DrawQrCode(engine::SceneObject& square, const std::string& text) {
    for (engine::SceneObject* child : square.Children()) {
        child->Destroy();
    }
    std::optional<qrcodegen::QrCode> code;
    try {
        code = qrcodegen::QrCode::encodeText(text.c_str(), qrcodegen::QrCode::Ecc::MEDIUM);
    } catch (const qrcodegen::data_too_long& error) {
        spdlog::warn("the link does not fit in a QR code: {}", error.what());
        return false;
    }
    const int size = code->getSize();
    const float side = static_cast<float>(size + 2 * QUIET_ZONE);
    auto& field = Cell(square, "Field", glm::vec2(0.0f), glm::vec2(1.0f), glm::vec4(1.0f));
    const glm::vec4 dark(0.0f, 0.0f, 0.0f, 1.0f);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size;) {
            if (!code->getModule(x, y)) {
                ++x;
                continue;
            }
            const int start = x;
            // Ends one past the run, at a light module or at size, and the outer loop goes on from
            // there.
            while (x < size && code->getModule(x, y)) {
                ++x;
            }
            // Anchors in the field's fractions; row 0 is the top.
            const glm::vec2 min(static_cast<float>(QUIET_ZONE + start) / side,
                                1.0f - static_cast<float>(QUIET_ZONE + y + 1) / side);
            const glm::vec2 max(static_cast<float>(QUIET_ZONE + x) / side,
                                1.0f - static_cast<float>(QUIET_ZONE + y) / side);
            // In a 25-module code side is 33, so a run of modules 0 to 6 in row 0 spans 4/33 to
            // 11/33 across and 28/33 to 29/33 up.
            Cell(field, "Run", min, max, dark);
        }
    }
    return true;
}

}  // namespace game
