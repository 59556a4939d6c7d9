#include "engine/manifest_reader.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace zarpel::ZarpelSetup::detail {
namespace {

// Names arrive as written, prefix included: the parser is made without namespace processing.
bool isIdElement(const XML_Char* name)
{
    return std::string_view(name) == "Id";
}

// The ASCII members of the white space that the identifier is trimmed of (U+0009 to U+000D and
// the space). Every other member is beyond ASCII.
bool isASCIIWhiteSpace(unsigned char c)
{
    return c == ' ' || (c >= 0x09 && c <= 0x0D);
}

constexpr std::size_t overBudget = ManifestReader::entityBudget + 1;

std::size_t sum(std::size_t a, std::size_t b)
{
    return std::min(a + b, overBudget);
}

// The names that every document knows; a reference to one yields one character.
bool isPredefined(std::string_view name)
{
    return name == "lt" || name == "gt" || name == "amp" || name == "apos" || name == "quot";
}

} // namespace

void ManifestReader::attach(XML_Parser parser, std::span<const std::string_view> wanted)
{
    parser_ = parser;
    wanted_ = wanted;
    // More wanted identifiers than bits: no early answer.
    possible_ = wanted.size() < 32 ? (1u << wanted.size()) - 1 : 0;
    undecidable_ = wanted.empty() || wanted.size() >= 32;
    XML_SetUserData(parser, this);
    XML_SetElementHandler(parser, elementStarted, elementEnded);
    XML_SetCharacterDataHandler(parser, foundCharacters);
    XML_SetEntityDeclHandler(parser, entityDeclared);
}

bool ManifestReader::parsing(std::string_view chunk)
{
    chunk_ = chunk;
    chunkOffset_ = parsed_;
    parsed_ += chunk.size();
    if (!entities_.empty()) {
        ampersands_ += static_cast<std::size_t>(std::ranges::count(chunk, '&'));
    }
    return withinBudget();
}

bool ManifestReader::withinBudget() const
{
    const std::size_t references = std::max<std::size_t>(ampersands_, 1);
    return work_ <= entityBudget && costliest_ <= entityBudget / references;
}

// The text is the entity's replacement text: a character reference in it is text still to be
// read ("&#38;#38;" became "&#38;"), an entity reference one to be expanded.
void ManifestReader::entityDeclared(void* data, const XML_Char* name, int isParameterEntity,
                                    const XML_Char* value, int length, const XML_Char*,
                                    const XML_Char*, const XML_Char*, const XML_Char*)
{
    auto* self = static_cast<ManifestReader*>(data);
    // Parameter entities are never expanded (no external subset is read, and the internal one
    // allows them only between declarations, where expat does not expand them here); an
    // external one is never loaded. The first declaration of a name is the one that counts.
    if (isParameterEntity != 0 || value == nullptr || self->entities_.contains(name)) {
        return;
    }
    if (self->entities_.empty()) {
        // From just after this declaration on, wherever the chunks were cut: a reference can
        // only come after the entity's declaration (or lie in another's text, which its cost
        // counts), and the count is the same however the document is read.
        const XML_Index at = XML_GetCurrentByteIndex(self->parser_);
        // Where expat cannot say, the whole chunk counts.
        const std::size_t end =
            at < 0 ? self->chunkOffset_
                   : static_cast<std::size_t>(at + XML_GetCurrentByteCount(self->parser_));
        const std::size_t from =
            std::min(end - std::min(end, self->chunkOffset_), self->chunk_.size());
        self->ampersands_ +=
            static_cast<std::size_t>(std::ranges::count(self->chunk_.substr(from), '&'));
    }
    const std::string_view text(value, static_cast<std::size_t>(length));
    Entity entity;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find(';', at);
        if (text[at] == '&' && at + 1 < text.size() && text[at + 1] != '#' &&
            end != std::string_view::npos) {
            const std::string_view reference = text.substr(at + 1, end - at - 1);
            if (isPredefined(reference)) {
                ++entity.text;
            } else {
                entity.references.emplace_back(reference);
            }
            at = end + 1;
        } else {
            ++entity.text;
            ++at;
        }
    }
    self->entities_.emplace(name, std::move(entity));
    self->costEntities();
    if (!self->withinBudget()) {
        XML_StopParser(self->parser_, XML_FALSE);
    }
}

// Depth first without recursion (a document may chain thousands of entities), each entity's
// cost found once. A reference back into an entity being expanded is an error when expanded,
// and one to an entity not declared is skipped or an error: each costs its reference alone.
void ManifestReader::costEntities()
{
    enum : std::size_t { unvisited = 0, open = 1, done = 2 };
    std::map<const Entity*, std::size_t> state;
    std::vector<std::pair<Entity*, std::size_t>> stack;
    costliest_ = 0;
    std::size_t steps = 0;
    for (auto& [name, root] : entities_) {
        if (state[&root] == done) {
            continue;
        }
        state[&root] = open;
        root.cost = root.text;
        stack.emplace_back(&root, 0);
        while (!stack.empty()) {
            ++steps;
            auto& [entity, next] = stack.back();
            if (next == entity->references.size()) {
                state[entity] = done;
                const std::size_t cost = entity->cost;
                stack.pop_back();
                if (!stack.empty()) {
                    Entity* parent = stack.back().first;
                    parent->cost = sum(parent->cost, cost);
                }
                continue;
            }
            const std::string& reference = entity->references[next++];
            entity->cost = sum(entity->cost, 1);
            const auto found = entities_.find(reference);
            if (found == entities_.end() || state[&found->second] == open) {
                continue;
            }
            Entity* child = &found->second;
            if (state[child] == done) {
                entity->cost = sum(entity->cost, child->cost);
                continue;
            }
            state[child] = open;
            child->cost = child->text;
            stack.emplace_back(child, 0);
        }
        costliest_ = std::max(costliest_, root.cost);
    }
    work_ = sum(work_, steps);
}

void ManifestReader::elementStarted(void* reader, const XML_Char* name, const XML_Char**)
{
    if (isIdElement(name)) {
        static_cast<ManifestReader*>(reader)->readingID = true;
    }
}

void ManifestReader::foundCharacters(void* reader, const XML_Char* text, int length)
{
    auto* self = static_cast<ManifestReader*>(reader);
    if (!self->readingID) {
        return;
    }
    const auto size = static_cast<std::size_t>(length);
    if (self->id.size() + size > idLimit) {
        XML_StopParser(self->parser_, XML_FALSE);
        return;
    }
    self->id.append(text, size);
    if (!self->undecidable_) {
        self->follow();
        if (self->unwanted) {
            XML_StopParser(self->parser_, XML_FALSE);
        }
    }
}

// Only ASCII is judged: an ASCII character lower-cases to ASCII whatever surrounds it (the one
// mapping that depends on its context, the final sigma, is Greek), so the identifier's start is
// known. The first byte beyond ASCII, white space or not, leaves the answer to the full parse.
void ManifestReader::follow()
{
    for (; checked_ < id.size(); ++checked_) {
        const auto c = static_cast<unsigned char>(id[checked_]);
        if (c >= 0x80) {
            undecidable_ = true;
            return;
        }
        if (isASCIIWhiteSpace(c)) {
            // Leading white space is trimmed; after the identifier's start, the identifier
            // must be complete, and only white space may follow.
            trailing_ = matched_ > 0;
        } else {
            const char lower =
                c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
            for (std::size_t i = 0; i < wanted_.size(); ++i) {
                const std::string_view candidate = wanted_[i];
                if (trailing_ || matched_ >= candidate.size() || candidate[matched_] != lower) {
                    possible_ &= ~(1u << i);
                }
            }
            ++matched_;
        }
        if (trailing_) {
            for (std::size_t i = 0; i < wanted_.size(); ++i) {
                if (wanted_[i].size() != matched_) {
                    possible_ &= ~(1u << i);
                }
            }
        }
        if (possible_ == 0) {
            unwanted = true;
            return;
        }
    }
}

void ManifestReader::elementEnded(void* reader, const XML_Char* name)
{
    if (isIdElement(name)) {
        static_cast<ManifestReader*>(reader)->readingID = false;
    }
}

} // namespace zarpel::ZarpelSetup::detail
