// The lobby filter's tree in the form the cluster's lobby script evaluates (LobbyScript.cpp):
//   ["|", t...] OR, ["&", t...] AND, ["!", t] NOT, [op, a, b] with op one of = <> < <= > >=,
//   ["B", v, low, high] BETWEEN, ["k", bool] a comparison of literals alone, decided here;
//   an operand is {"p": name} for a property, else the literal number or text itself.
#include <nlohmann/json.hpp>

#include "relay/Filter.h"

namespace relay {
namespace {

nlohmann::json OperandJson(bool isProperty, const std::string& name, const PropertyValue& literal) {
    if (isProperty) {
        return nlohmann::json{{"p", name}};
    }
    return std::visit([](const auto& v) { return nlohmann::json(v); }, literal);
}

}  // namespace

nlohmann::json Filter::Tree() const {
    return TreeOf(root_);
}

nlohmann::json Filter::TreeOf(size_t index) const {
    const Node& node = nodes_[index];
    auto operand = [](const Operand& o) { return OperandJson(o.isProperty, o.name, o.literal); };
    nlohmann::json tree = nlohmann::json::array();
    switch (node.kind) {
        case Node::Kind::Or:
        case Node::Kind::And:
        case Node::Kind::Not:
            tree.push_back(node.kind == Node::Kind::Or ? "|" : node.kind == Node::Kind::And ? "&" : "!");
            for (size_t child : node.children) {
                tree.push_back(TreeOf(child));
            }
            return tree;
        case Node::Kind::Compare:
        case Node::Kind::Between:
            break;
    }
    const bool literalsOnly = !node.subject.isProperty && !node.low.isProperty &&
                              (node.kind == Node::Kind::Compare || !node.high.isProperty);
    if (literalsOnly) {
        // Decided once here: the script's numbers are doubles, which cannot tell every pair of 64-bit
        // literals apart, while a room's own values (32-bit) compare exactly.
        return nlohmann::json::array({"k", Evaluate(index, {})});
    }
    if (node.kind == Node::Kind::Between) {
        return nlohmann::json::array({"B", operand(node.subject), operand(node.low), operand(node.high)});
    }
    static const char* const ops[] = {"=", "<>", "<", "<=", ">", ">="};
    return nlohmann::json::array(
        {ops[static_cast<int>(node.comparison)], operand(node.subject), operand(node.low)});
}

}  // namespace relay
