// The module on the scripted host with a library made for the test.
#include "tests/triviant/screens/test_qedit_host.h"

#include <cstring>
#include <fstream>
#include <sstream>

#include "host/ascii_case.h"
#include "runtime/dfa_control.h"
#include "triviant/store/nv_crqdb.h"
#include "triviant/store/nv_qdbfile.h"
#include "triviant/store/nv_trcat.h"
#include "triviant/store/nv_trqdb.h"

namespace edtest {

namespace {

// Prepares a question library on disk and runs the module on it for the editor tests. start()
// works in two stages: a first host without the module creates the category, question and pack
// files through the store classes, and their bytes are carried over to a second host, which starts
// the module on them. After that sysop() connects a channel, and take() moves its output into that
// channel's emulated screen, from which row() and screen() read. Because take() empties the
// output, bytes it returned cannot be had again.
std::string shipped_messages(bool confirm_delete) {
  std::ifstream in(NV_SOURCE_DIR "/data/NV_TRVNT.MCV", std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  std::string text = s.str();
  const std::string option = "option 7 yesno = yes";
  size_t at = text.find(option);
  // Without this text in the file, or with confirmation wanted, the messages go through unchanged.
  if (at != std::string::npos && !confirm_delete) text.replace(at, option.size(), "option 7 yesno = no");
  return text;
}

std::string without_nbsp(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); i++) {
    // The no-break space is two bytes in UTF-8, so the second one is skipped as well.
    if (text.compare(i, 2, "\xc2\xa0") == 0) {
      out += ' ';
      i++;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

std::vector<Question> numbered(int count) {
  std::vector<Question> q;
  for (int n = 1; n <= count; n++)
    q.push_back({"GENERAL", "Question number " + std::to_string(n) + "?", "ANSWER " + std::to_string(n), n});
  return q;
}

void EditorHost::start(const Library& library) {
  std::string categories, database;
  std::vector<std::pair<std::string, std::string>> packs;  // name, bytes
  {
    HostOptions bare;
    bare.load_module = false;
    ScriptedHost maker(bare);
    ASSERT_TRUE(maker.start()) << maker.error();
    nvrt::dfa_set_durable(false);
    ASSERT_EQ(create_question_file("NV_TRQDB.DAT", "Main", "", "", "", "", ""), 1);
    {
      // The list and the database end with this block, before their files are read back below.
      NV_TRCat_List list("NV_TRCAT.DB");
      for (const std::string& c : library.categories) list.add_category(c.c_str(), 1);
      for (const std::string& c : library.excluded) {
        int i = list.find_catno(c.c_str());
        // update_category takes a position in the list, so the entry is searched for by its
        // number.
        for (int k = 0; k < list.count(); k++) {
          if (list.entry_at(k) && list.entry_at(k)->catno == i) list.update_category(k, nullptr, 0);
        }
      }
      NV_TRQDB db(&list, "NV_TRQDB.DAT");
      for (const Question& q : library.questions)
        ASSERT_NE(db.add_question(q.category.c_str(), q.text.c_str(), q.answer.c_str(), q.points), 0u)
            << q.text;
      for (const std::string& c : library.deleted) {
        std::string stored = c;
        // The form in which names are stored: capitals, with byte 0xff for a space, so "two words"
        // becomes TWO, 0xff, WORDS.
        for (char& ch : stored) ch = ch == ' ' ? '\xff' : ascii_upper(ch);
        for (int k = 0; k < list.count(); k++) {
          if (list.entry_at(k) && stored == list.entry_at(k)->name) list.delete_category(k);
        }
      }
    }
    categories = maker.read_file("NV_TRCAT.DB");
    database = maker.read_file("NV_TRQDB.DAT");
    for (const Pack& p : library.packs) {
      ASSERT_EQ(create_question_file(p.file.c_str(), "Title", p.category.c_str(), "Short", "Long", "", ""),
                1);
      {
        NV_CrQDB pack(p.file.c_str());
        for (int i = 1; i <= p.questions; i++)
          ASSERT_NE(pack.add_question(0, "What is the question?", "ANSWER", i), 0u);
      }
      packs.emplace_back(p.file, maker.read_file(p.file));
    }
  }
  HostOptions options;
  options.message_file = shipped_messages(library.confirm_delete);
  host = std::make_unique<ScriptedHost>(options);
  // The files must be in place before the host starts the module.
  host->write_file("NV_TRCAT.DB", categories);
  host->write_file("NV_TRQDB.DAT", database);
  for (const auto& [name, bytes] : packs) host->write_file(name, bytes);
  ASSERT_TRUE(host->start()) << host->error();
  nvrt::dfa_set_durable(false);
  host->advance(1);
}

void EditorHost::TearDown() { host.reset(); }

int EditorHost::sysop() {
  int ch = host->connect();
  // A channel number can be used again, and a new connection starts with a blank screen.
  screens.erase(ch);
  host->enter(ch, "H");
  take(ch);
  return ch;
}

int EditorHost::open_editor(const Library& library, const char* menu_key) {
  start(library);
  int ch = sysop();
  host->type(ch, menu_key);
  return ch;
}

bool EditorHost::in_form(int channel) { return host->user_record(channel)->state != host->module_number(); }

std::string EditorHost::take(int channel) {
  std::string bytes = host->output(channel);
  std::string drawn = bytes;
  // The emulator gets the save and restore cursor codes as ESC 7 and ESC 8; the caller gets the
  // bytes as sent. The literals are split because 7 and 8 would be read as part of the hex escape.
  for (auto [from, to] : {std::pair<std::string, std::string>{"\x1b[s",
                                                              "\x1b"
                                                              "7"},
                          std::pair<std::string, std::string>{"\x1b[u",
                                                              "\x1b"
                                                              "8"}}) {
    for (size_t at = 0; (at = drawn.find(from, at)) != std::string::npos; at += to.size())
      drawn.replace(at, from.size(), to);
  }
  std::unique_ptr<Screen>& s = screens[channel];
  if (!s) s = std::make_unique<Screen>(24, 80);
  s->feed(drawn);
  return bytes;
}

const Screen& EditorHost::screen(int channel) {
  take(channel);
  return *screens[channel];
}

std::string EditorHost::row(int channel, int n) { return screen(channel).row(n); }

std::string EditorHost::plain_row(int channel, int n) { return without_nbsp(row(channel, n)); }

nv_trvnt_question EditorHost::question(int qnum) {
  auto get = host->symbol<nv_trvnt_question (*)(int32_t)>("NV_trvnt_get_question");
  EXPECT_NE(get, nullptr);
  // EXPECT_NE goes on after a failure, so a null function is still tested here.
  return get ? get(qnum) : nv_trvnt_question{};
}

bool EditorHost::category_exists(const char* name) {
  auto exists = host->symbol<int16_t (*)(const char*)>("NV_trvnt_category_exists");
  EXPECT_NE(exists, nullptr);
  return exists && exists(name) != 0;
}

std::vector<EditorHost::Entry> EditorHost::category_file() {
  std::string file = host->read_file("NV_TRCAT.DB");
  std::vector<Entry> entries;
  // The records start after the first line below the top one that begins with a tilde; without
  // such a line there are none to read.
  size_t at = file.find("\n~");
  if (at == std::string::npos) return entries;
  at = file.find('\n', at + 1);
  if (at == std::string::npos) return entries;
  for (size_t p = at + 1; p + sizeof(NV_CatEntry) <= file.size(); p += sizeof(NV_CatEntry)) {
    NV_CatEntry e;
    memcpy(&e, file.data() + p, sizeof e);
    // The name may fill its field without a closing zero, so its length is bounded by the field.
    entries.push_back({std::string(e.name, strnlen(e.name, sizeof e.name)), e.catno, e.ingen});
  }
  return entries;
}

NV_QRec EditorHost::stored(int qnum) {
  NV_CrQDB db("NV_TRQDB.DAT");
  // Returned by copy, since the database object ends with this function.
  return *db.get_question(static_cast<uint32_t>(qnum));
}

}  // namespace edtest
