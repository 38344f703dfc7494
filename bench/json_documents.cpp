/*
 * Builds the benchmark texts in memory by appending JSON to a std::string piece by piece. The two
 * large documents take their variation from an Rng local to each call, so repeated calls return
 * the same bytes; the small message is a fixed literal. Each draw moves the generator on, so
 * adding, removing or reordering one changes what follows it and makes new timings hard to compare
 * with old ones. Words and names are copied in without escaping, so they must already be valid
 * inside a JSON string.
 */
#include "json_documents.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

namespace bench {
namespace {

// splitmix64: a fixed seed gives the same documents on every machine.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : s_(seed) {}
  // The state only ever grows by a constant, wrapping modulo 2^64, which is well defined for
  // unsigned values; the shifts and multiplications then scramble a copy of it.
  std::uint64_t Next() {
    std::uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Gives 0 to n - 1, so n must not be zero. The slight bias of the modulo does not matter for
  // test data.
  std::size_t Below(std::size_t n) { return static_cast<std::size_t>(Next() % n); }

 private:
  std::uint64_t s_;
};

// space goes between two words and is empty for the languages whose words are joined directly,
// such as zh, ja and th.
struct Language {
  const char* code;
  std::vector<std::string_view> words;
  const char* space;
};

// Position matters in both lists: words are picked by index and languages are written in this
// order. The French list holds a word with backslash-escaped quotes, so the parsers meet escape
// sequences too.
const std::vector<Language>& Languages() {
  static const std::vector<Language> languages = {
      {"en",
       {"battle", "reward", "claim", "your", "hero", "level", "guild", "daily", "quest", "the", "has", "been", "server",
        "maintenance", "{0}", "gold"},
       " "},
      {"zh",
       {"战斗", "奖励", "领取", "你的", "英雄", "等级", "公会", "每日", "任务", "服务器", "维护", "金币", "已经",
        "完成", "{0}", "开启"},
       ""},
      {"zh_tw",
       {"戰鬥", "獎勵", "領取", "你的", "英雄", "等級", "公會", "每日", "任務", "伺服器", "維護", "金幣", "已經",
        "完成", "{0}", "開啟"},
       ""},
      {"ar",
       {"معركة", "مكافأة", "استلم", "البطل", "مستوى", "النقابة", "يومي", "مهمة", "الخادم", "صيانة", "ذهب", "لقد", "تم",
        "{0}", "في", "من"},
       " "},
      {"ru",
       {"битва", "награда", "получить", "ваш", "герой", "уровень", "гильдия", "ежедневно", "задание", "сервер",
        "золото", "{0}", "был", "на", "обслуживание", "и"},
       " "},
      {"ja",
       {"バトル", "報酬", "受け取る", "あなたの", "ヒーロー", "レベル", "ギルド", "デイリー", "クエスト", "サーバー",
        "メンテナンス", "ゴールド", "{0}", "が", "を", "完了"},
       ""},
      {"ko",
       {"전투", "보상", "받기", "당신의", "영웅", "레벨", "길드", "일일", "퀘스트", "서버", "점검", "골드", "{0}", "이",
        "를", "완료"},
       " "},
      {"th",
       {"การต่อสู้", "รางวัล", "รับ", "ฮีโร่", "ระดับ", "กิลด์", "รายวัน", "ภารกิจ", "เซิร์ฟเวอร์", "ทอง", "{0}", "ของคุณ", "แล้ว", "ได้",
        "ปิด", "เปิด"},
       ""},
      {"fr",
       {"bataille", "récompense", "réclamer", "votre", "héros", "niveau", "guilde", "quotidienne", "quête", "serveur",
        "maintenance", "or", "{0}", "a", "été", "\\\"VIP\\\""},
       " "},
      {"es",
       {"batalla", "recompensa", "reclamar", "tu", "héroe", "nivel", "gremio", "diaria", "misión", "servidor",
        "mantenimiento", "oro", "{0}", "ha", "sido", "¡ya!"},
       " "},
  };
  return languages;
}

}  // namespace

std::string MessageTable() {
  Rng rng(0x5eed0001);
  std::string out = "{\n";
  char key[32];
  for (int k = 0;; ++k) {
    // Keys climb in steps of 7: msg_10000, msg_10007, msg_10014.
    std::snprintf(key, sizeof key, "msg_%05d", 10000 + k * 7);
    if (k != 0) out += ",\n";
    out += '"';
    out += key;
    out += "\":{";
    bool first = true;
    for (const Language& lang : Languages()) {
      if (!first) out += ',';
      first = false;
      out += '"';
      out += lang.code;
      out += "\":\"";
      // Below(7) gives 0 to 6, so a text has 2 to 8 words.
      std::size_t words = 2 + rng.Below(7);
      for (std::size_t w = 0; w < words; ++w) {
        if (w != 0) out += lang.space;
        out += lang.words[rng.Below(lang.words.size())];
      }
      out += '"';
    }
    out += '}';
    // Tested only after a whole entry is closed, so the table passes 204800 bytes by less than one
    // entry and the last entry gets no comma.
    if (out.size() > 200 * 1024) break;
  }
  out += "\n}\n";
  return out;
}

namespace {

void Indent(std::string& out, int depth) { out.append(static_cast<std::size_t>(depth) * 2, ' '); }

// The numbers are kept as text, so no floating-point formatting can alter the document. The set
// mixes signs, fractions, an exponent and a plain integer.
void AppendDecimal(std::string& out, Rng& rng) {
  static const char* const kDecimals[] = {"0.125", "1.5",   "12.75", "-3.25", "0.001",
                                          "99.9",  "2.5e3", "-0.5",  "1024",  "3.14159"};
  out += kDecimals[rng.Below(std::size(kDecimals))];
}

// Writes one object without a trailing comma or newline, because only the caller knows whether
// another item follows.
void AppendItem(std::string& out, Rng& rng, int id, int depth) {
  Indent(out, depth);
  out += "{\n";
  auto field = [&](const char* name) {
    Indent(out, depth + 1);
    out += '"';
    out += name;
    out += "\": ";
  };
  field("id");
  out += std::to_string(id) + ",\n";
  field("name");
  out += "\"item_" + std::to_string(id) + "\",\n";
  field("price");
  AppendDecimal(out, rng);
  out += ",\n";
  field("stackable");
  out += rng.Below(2) ? "true" : "false";
  out += ",\n";
  field("icon");
  // About one icon in five is null. The + binds tighter than ?:, so the whole path belongs to the
  // second branch; id 100000 gives item_90.png, as 100000 % 97 is 90.
  out += rng.Below(5) == 0 ? "null" : "\"ui/icons/item_" + std::to_string(id % 97) + ".png\"";
  out += ",\n";
  field("stats");
  out += "{\n";
  static const char* const kStats[] = {"atk", "def", "hp", "crit", "speed", "dodge"};
  for (std::size_t s = 0; s < std::size(kStats); ++s) {
    Indent(out, depth + 2);
    out += '"';
    out += kStats[s];
    out += "\": ";
    // Odd positions (def, crit, dodge) get decimals, even ones (atk, hp, speed) integers below
    // 100000.
    if (s % 2)
      AppendDecimal(out, rng);
    else
      out += std::to_string(rng.Below(100000));
    out += s + 1 < std::size(kStats) ? ",\n" : "\n";
  }
  Indent(out, depth + 1);
  out += "},\n";
  field("drops");
  out += '[';
  std::size_t drops = 3 + rng.Below(6);
  for (std::size_t d = 0; d < drops; ++d) {
    if (d) out += ", ";
    out += std::to_string(rng.Below(5000));
  }
  out += "],\n";
  field("curve");
  out += '[';
  for (int d = 0; d < 4; ++d) {
    if (d) out += ", ";
    AppendDecimal(out, rng);
  }
  out += "]\n";
  Indent(out, depth);
  out += '}';
}

}  // namespace

std::string SettingsDocument() {
  Rng rng(0x5eed0002);
  std::string out =
      "{\n  \"version\": 3,\n  \"debug\": false,\n  \"graphics\": {\n    \"quality\": 2,\n"
      "    \"shadows\": true,\n    \"scale\": 0.75\n  },\n  \"items\": [\n";
  int id = 100000;
  for (;;) {
    AppendItem(out, rng, id++, 2);
    // The size test sits between the item and its comma, so the last item is followed directly by
    // the closing bracket, as strict JSON demands.
    if (out.size() > 2 * 1024 * 1024 - 400) break;
    out += ",\n";
  }
  out += "\n  ],\n  \"checksum\": \"0f3a9c\"\n}\n";
  return out;
}

std::string SocketMessage() {
  return R"({"m":10002,"c":10001,"code":0,"ts":1719830400123,"data":{"uid":12345678,"name":"玩家一号",)"
         R"("level":57,"vip":3,"exp":0.625,"gold":1250000,"diamond":320,"online":true,"guild":null,)"
         R"("pos":[12.5,-3.25],"heroes":[{"id":1001,"star":5,"lv":80},{"id":1007,"star":4,"lv":72}],)"
         R"("tags":["pvp","daily"],"sign":"e3b0c44298fc1c149afbf4c8996fb924"}})";
}

}  // namespace bench
