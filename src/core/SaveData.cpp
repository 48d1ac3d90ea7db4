#include "core/SaveData.h"

#include <set>
#include <sstream>

namespace camp::savefile {

namespace {
// Two-space indent, one element per line; an empty element stays on its line as <name />.
struct StringWriter final : pugi::xml_writer {
    std::string out;
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
};
// Names, path first, each field that `e` (a record of type R at `path`) holds more than once.
template <class R>
void FindRepeated(const pugi::xml_node& e, const std::string& path, std::vector<std::string>& out) {
    std::set<std::string, std::less<>> seen, told;
    for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element || !Fields<R>::Of().Find(c.name())) continue;
        if (!seen.insert(c.name()).second && told.insert(c.name()).second) out.push_back(path + c.name());
    }
}

// Only a hand edit or damage writes a field twice; every copy of a record is looked through, the ones that
// the last copy replaced as well.
std::vector<std::string> RepeatedFields(const pugi::xml_node& root) {
    std::vector<std::string> out;
    FindRepeated<SaveData>(root, "", out);
    for (pugi::xml_node p : root.children("playerSaveData"))
        FindRepeated<PlayerSaveData>(p, "playerSaveData.", out);
    for (pugi::xml_node u : root.children("playerUpgradesData")) {
        FindRepeated<PlayerUpgradesData>(u, "playerUpgradesData.", out);
        for (pugi::xml_node list : u.children("unlockableFencesSaveData")) {
            int i = 0;
            for (pugi::xml_node f : list.children(UnlockableFencesSaveData::TypeName))
                FindRepeated<UnlockableFencesSaveData>(
                    f, "playerUpgradesData.unlockableFencesSaveData[" + std::to_string(i++) + "].", out);
        }
    }
    return out;
}

}  // namespace

std::string Write(const SaveData& data) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child("SaveData");
    root.append_attribute("xmlns:xsi") = "http://www.w3.org/2001/XMLSchema-instance";
    root.append_attribute("xmlns:xsd") = "http://www.w3.org/2001/XMLSchema";
    Codec<SaveData>::WriteXmlChildren(data, root);
    StringWriter w;
    doc.save(w, "  ", pugi::format_indent | pugi::format_no_declaration, pugi::encoding_utf8);
    // The declaration is written by hand so that its spelling never depends on the XML library.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + w.out;
}

ReadResult Read(const std::string& text, const SaveData* fallback) {
    ReadResult r;
    pugi::xml_document doc;
    // pugixml detects and drops a UTF-8 byte-order mark by itself.
    pugi::xml_parse_result parsed =
        doc.load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_auto);
    if (!parsed) {
        r.error = std::string("not a readable XML document: ") + parsed.description() + " at byte " +
                  std::to_string(parsed.offset);
        return r;
    }
    pugi::xml_node root = doc.document_element();
    if (std::string(root.name()) != "SaveData") {
        r.error = std::string("the root element is <") + root.name() + ">, not <SaveData>";
        return r;
    }
    SaveData data;
    XmlSkipped skipped;
    Codec<SaveData>::ReadXmlChildren(data, root, skipped, fallback);
    for (const FieldError& e : skipped) r.skipped.push_back(e.path() + ": " + e.what());
    r.repeated = RepeatedFields(root);
    if (!data.playerUpgradesData) {
        r.error = "it has no playerUpgradesData";
        return r;
    }
    r.data = std::move(data);
    return r;
}

}  // namespace camp::savefile
