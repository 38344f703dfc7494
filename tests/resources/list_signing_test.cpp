// Signed resource lists: the signature file and its check, then the update flow with
// "listKeys" set (an Android build on the manual clock with a fake web client): a signed list
// is accepted and its version stored, every bad signature is refused with its line before
// anything is written, later fetches are held to the accepted list, and a list recorded bad
// is skipped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flow_fixture.h"
#include "list_signing_support.h"
#include "resources/list_signature.h"
#include "resources/list_trust.h"
#include "resources/update_keeper.h"
#include "resources/util_files.h"

namespace {

using Shell::ListSigning::Check;
using signing_test::TestKey;

// The ListSignature tests call ListSigning directly with texts made by TestKey and with an
// explicit current time, so they need no manager or network. The SignedUpdateTest tests drive the
// manager instead: an attempt is started, answer() serves the list and then its signature, and the
// test looks at the log, the requests made and the data folder. Between attempts in one test the
// data folder stays, including the ListTrust state with the accepted version, while restart()
// clears the recorded requests. Keys are generated for each test, so expected texts that name a
// key are built from its id().
constexpr std::int64_t kNow = 1798761600;  // 2027-01-01T00:00:00Z
const std::string kList = "lua/game_lua.abpk|m1|3\nui/a.abpk|m2|4\n";

TEST(ListSignature, ReadsBackWhatItWritesAndRefusesAnyOtherLayout) {
  const TestKey key;
  const Shell::ListSignature written = key.signature(kList, 12, kNow + 3600);
  const std::string text = Shell::ListSigning::Format(written);
  // Only the part before the sig line can be compared literally, since the key, and with it the
  // signature, differs on each run. The expiry kNow + 3600 is one hour after midnight, hence
  // 01:00:00Z.
  EXPECT_EQ(text.substr(0, text.find("sig ")),
            "gameshell list signature 1\nversion 12\nexpires "
            "2027-01-01T01:00:00Z\nkey " +
                key.id() + "\n");
  const Shell::ListSignature read = Shell::ListSigning::Parse(text);
  EXPECT_EQ(read.version, 12u);
  EXPECT_EQ(read.expires, kNow + 3600);
  EXPECT_EQ(read.keyId, key.id());
  EXPECT_EQ(read.signature, written.signature);

  // Without an expiry the optional has to come back empty, not as time zero.
  const std::string noExpiry = key.sign(kList, 3);
  EXPECT_FALSE(Shell::ListSigning::Parse(noExpiry).expires);

  // Works on a fresh copy of the good text and changes the first match only, so each bad text
  // differs in one place. The searched text must occur: with npos as position,
  // std::string::replace throws std::out_of_range.
  const auto replaced = [&](const std::string& from, const std::string& to) {
    std::string out = text;
    out.replace(out.find(from), from.size(), to);
    return out;
  };
  // The cases cover empty text, a missing final character, an extra line, a leading zero, a
  // negative number, a version beyond 64 bits, a Windows line end after the first line and an
  // oversized text. In the last one the literal is split after \x7F because the E of ELF would
  // otherwise be read as another hex digit, and the length 6 counts 1 + 3 + 2 bytes.
  for (const std::string& bad :
       {std::string(), text.substr(0, text.size() - 1), text + "x\n", replaced("version 12", "version 012"),
        replaced("version 12", "version -1"), replaced("version 12", "version 99999999999999999999999"),
        replaced("2027-01-01T01:00:00Z", "tomorrow"), replaced("key ", "key x"), replaced("sig ", "sig 0"),
        replaced("gameshell", "Gameshell"), replaced("\n", "\r\n"), std::string(10 * 1024 * 1024, 'a'),
        std::string("\x7F"
                    "ELF\x02\x01",
                    6) +
            text}) {
    EXPECT_THROW(Shell::ListSigning::Parse(bad), Shell::ListSignatureError) << bad.substr(0, 60);
  }
}

TEST(ListSignature, AcceptsOnlyAValidCurrentSignatureOverTheExactList) {
  const TestKey key, other;
  const std::vector<Shell::ListPublicKey> keys{key.publicKey()};
  const std::string good = key.sign(kList, 5, kNow + 60);
  // The minimum version here equals the signed version 5, so an equal version passes; replay means
  // strictly lower. The expiry lies 60 seconds ahead of the time passed in.
  ASSERT_TRUE(Check(good, kList, keys, 5, kNow).accepted) << Check(good, kList, keys, 5, kNow).failure;
  EXPECT_EQ(Check(good, kList, keys, 0, kNow).version, 5u);

  std::string changedList = kList;
  // Turns m2 into n2, which leaves the length and the layout of the list as they were, so only the
  // signature can reveal the change.
  changedList[changedList.find("m2")] = 'n';
  std::string changedSig = good;
  // Skips the four characters of the label and six more, landing inside the signature's digits.
  // Swapping one digit for 0 or 1 keeps the text well formed, so the check gets as far as the
  // signature instead of stopping at malformed.
  const std::size_t digit = changedSig.find("sig ") + 10;
  changedSig[digit] = changedSig[digit] == '0' ? '1' : '0';
  const std::string otherList = "ui/b.abpk|m9|9\n";

  struct Case {
    const char* what;
    std::string sig;
    std::string list;
    std::uint64_t minVersion;
    std::string failure;
  };
  // The failure texts are compared whole. In the replay text the signed version comes first and
  // the required minimum second: 5 < 6. An expiry equal to the current time already counts as
  // expired, as the case signed with kNow shows. The binary text needs its explicit length 3,
  // since it starts with a zero byte and would otherwise be empty. The last size is 10 * 1024 *
  // 1024 = 10485760.
  const std::vector<Case> cases = {
      {"one byte of the list", good, changedList, 0, "bad signature (key " + key.id() + ")"},
      {"one byte of the signature", changedSig, kList, 0, "bad signature (key " + key.id() + ")"},
      {"a signature for another list", key.sign(otherList, 9), kList, 0, "bad signature (key " + key.id() + ")"},
      {"an unknown key", other.sign(kList, 5), kList, 0, "unknown key " + other.id()},
      {"an older version", good, kList, 6, "replayed version 5 < 6"},
      {"an expired signature", key.sign(kList, 5, kNow), kList, 0, "expired at 2027-01-01T00:00:00Z"},
      {"a binary file", std::string("\x00\x01\x02", 3), kList, 0, "malformed: not text"},
      {"a 10 MB file", std::string(10 * 1024 * 1024, 'a'), kList, 0, "malformed: 10485760 bytes, more than 4096"},
  };
  for (const Case& c : cases) {
    const Shell::ListSigning::Verdict verdict = Check(c.sig, c.list, keys, c.minVersion, kNow);
    EXPECT_FALSE(verdict.accepted) << c.what;
    EXPECT_EQ(verdict.failure, c.failure) << c.what;
  }

  // A team rotating keys lists both; either key's lists are accepted.
  const std::vector<Shell::ListPublicKey> both =
      Shell::ListSigning::ParseKeyList(key.publicText() + ", " + other.publicText());
  EXPECT_TRUE(Check(other.sign(kList, 5), kList, both, 5, kNow).accepted);
  EXPECT_TRUE(Check(good, kList, both, 5, kNow).accepted);
}

TEST(ListSignature, KeyTextsOtherThanKeysAreRefused) {
  const TestKey key;
  EXPECT_EQ(Shell::ListSigning::ParsePublicKey(key.publicText()), key.publicKey());
  // ParseKeyList refuses the whole text if one entry is bad: the last case starts with a good key
  // and still throws because of the entry after the comma. A text with no entries, such as a lone
  // comma, throws too rather than giving an empty list. The prefix is matched with its case.
  for (const std::string& bad :
       {std::string(""), std::string(" , "), std::string("ed25519:"), key.publicText().substr(0, 70),
        key.publicText() + "00", "ED25519:" + key.publicText().substr(8), key.publicText() + ",rsa:abcd"}) {
    EXPECT_THROW(Shell::ListSigning::ParseKeyList(bad), Shell::ListSignatureError) << bad;
  }
  // A date alone means midnight UTC, the same moment as the full form on the next line.
  EXPECT_EQ(Shell::ListSigning::ParseTime("2027-01-01"), kNow);
  EXPECT_EQ(Shell::ListSigning::ParseTime("2027-01-01T00:00:00Z"), kNow);
  // A bad time gives an empty result here, not an exception. Months need two digits and a valid
  // number, and the full form needs both the T and the Z.
  for (const char* bad : {"2027-1-01", "2027-13-01", "2027-01-01T00:00:00", "2027-01-01 00:00:00Z", ""}) {
    EXPECT_FALSE(Shell::ListSigning::ParseTime(bad)) << bad;
  }
}

}  // namespace

namespace flow_test {
namespace {

using Shell::ListTrust;

// Sets up an Android build whose meta names this object's key. The key member is built before the
// constructor body runs, so its public text is ready when "listKeys" is set, and that happens
// before a test starts an update.
class SignedUpdateTest : public FlowTest {
 protected:
  SignedUpdateTest() : FlowTest(platform::RuntimePlatform::Android) {
    useFakeWeb();
    desktop->meta().setString("listKeys", key.publicText());
  }

  // The "?v=" right after the name keeps this from matching the signature's address, where ".sig"
  // comes in between. fileRequests() relies on the two groups being separate when it subtracts
  // both from the total.
  std::vector<std::shared_ptr<FakeRequest>> listRequests() const { return web.matching("files.txt?v="); }
  std::vector<std::shared_ptr<FakeRequest>> sigRequests() const { return web.matching("files.txt.sig?v="); }
  std::size_t fileRequests() const { return web.requests.size() - listRequests().size() - sigRequests().size(); }
  bool handedOver() const { return logged("ForceLog:LogOnScreen:OnResourceInited"); }

  // One attempt: the list, then (when asked for) the signature file, answered as given.
  void answer(const std::string& list, const std::optional<std::string>& sig) {
    // One frame lets the attempt send its list request, and another, after the list has arrived,
    // lets it ask for the signature. back() picks the latest request, which matters when several
    // attempts have piled up.
    frames(1);
    listRequests().back()->succeed(list);
    frames(1);
    // A failed ASSERT leaves only this helper, not the calling test, but it does keep back() below
    // from running on an empty vector.
    ASSERT_FALSE(sigRequests().empty()) << "no signature was asked for";
    // No value means the server answers 404; an empty string would be a file that exists but has
    // no content.
    if (sig) {
      sigRequests().back()->succeed(*sig);
    } else {
      sigRequests().back()->fail("HTTP/1.1 404 Not Found");
    }
    frames(2);
  }
  // Runs a fresh update attempt in the same data folder, as the next start would.
  void restart() {
    // Resets the manager's flag and attempt counter but leaves the data folder alone. The requests
    // are cleared before the start, so that the counts and back() refer to the new attempt alone.
    manager->isUpdateRes = false;
    manager->updateResCount = 0;
    web.requests.clear();
    manager->StartUpdateResource();
  }
  void serveAll(const std::string& body) {
    // Gives the same body to every unanswered request, so it suits lists whose open downloads
    // share one content.
    for (const auto& r : web.pending()) r->succeed(body);
    frames(2);
  }

  TestKey key;
};

TEST_F(SignedUpdateTest, ASignedListIsAcceptedItsVersionKeptAndLaterFetchesHeldToIt) {
  // Uses the real md5 and length of the body served later, so that the download matches its entry.
  const std::string list = "ui/a.abpk|" + Shell::Util::md5("aaaa") + "|4\n";
  manager->StartUpdateResource();
  answer(list, key.sign(list, 7));
  EXPECT_NE(sigRequests()[0]->url(), "");
  EXPECT_EQ(sigRequests()[0]->url(), "http://a.test/assets/Norvax/StreamingAssets/files.txt.sig?v=10000");
  EXPECT_TRUE(logged("files.txt accepted: signed version 7")) << logText();
  EXPECT_EQ(ListTrust::Load().version, 7u);
  ASSERT_EQ(fileRequests(), 1u);
  serveAll("aaaa");
  EXPECT_TRUE(handedOver());
  EXPECT_EQ(localList(), list);

  const auto bytes = [](const std::string& text) { return std::vector<std::uint8_t>(text.begin(), text.end()); };
  // RefuseFetched returns an empty string for bytes that match the accepted list, and otherwise
  // the reason: wrong content for a listed name, or a name that the list lacks.
  EXPECT_EQ(ListTrust::RefuseFetched("ui/a.abpk", bytes("aaaa")), "");
  EXPECT_NE(ListTrust::RefuseFetched("ui/a.abpk", bytes("bbbb")).find("is not the accepted list's"), std::string::npos);
  EXPECT_NE(ListTrust::RefuseFetched("ui/new.abpk", bytes("aaaa")).find("is not in the accepted resource list"),
            std::string::npos);

  // The same release again is fine; a newer one raises the stored version.
  restart();
  // Version 7 is also the stored one, and being equal it is not a replay. The file on disk already
  // matches, so no download follows.
  answer(list, key.sign(list, 7));
  EXPECT_TRUE(logged("OnResourceInited"));
  EXPECT_EQ(fileRequests(), 0u);
  const std::string next = "ui/a.abpk|" + Shell::Util::md5("cccc") + "|4\n";
  restart();
  answer(next, key.sign(next, 8));
  serveAll("cccc");
  EXPECT_EQ(ListTrust::Load().version, 8u);
  EXPECT_EQ(localList(), next);
}

// Puts a complete older version on disk with stored version 5, then runs every case against it.
// Good signatures therefore use version 6 and the replayed one 4. Because a refusal leaves the
// files and the stored version untouched, each case starts from the same state whatever came
// before it.
TEST_F(SignedUpdateTest, EveryBadSignatureIsRefusedWithItsLineAndNothingIsWritten) {
  const std::string v2 = "ui/a.abpk|" + Shell::Util::md5("aaaa") + "|4\n";
  writeFile(data() + "ui/a.abpk", "zzzz");
  writeFile(data() + "files.txt", "ui/a.abpk|old|4\n");
  writeFile(data() + ListTrust::kStateName, "version 5\n");
  const TestKey stranger;
  std::string changedList = v2;
  // Changes the first digit of the md5 after the first '|', choosing a letter that surely differs
  // from the one there. The signature sent along is still the one made for v2.
  changedList[changedList.find('|') + 1] = changedList[changedList.find('|') + 1] == 'a' ? 'b' : 'a';
  std::string changedSig = key.sign(v2, 6);
  // Five characters from the end is still within the signature, so the layout stays readable and
  // the check fails on the signature itself.
  changedSig[changedSig.size() - 5] = changedSig[changedSig.size() - 5] == '0' ? '1' : '0';

  struct Case {
    const char* what;
    std::string list;
    std::optional<std::string> sig;
    std::string line;
  };
  // Each line is the start of the expected message, so key ids and exact times can be left off.
  // 400 days before 2027-01-01 is 2025-11-27, hence "2025-". The 10 MB file is stopped by the size
  // limit on the response, which is why its text differs from the one Check gives for an oversized
  // string.
  const std::vector<Case> cases = {
      {"no files.txt.sig", v2, std::nullopt, "files.txt refused: missing (HTTP/1.1 404 Not Found)"},
      {"one byte of files.txt changed", changedList, key.sign(v2, 6), "files.txt refused: bad signature"},
      {"one byte of the signature changed", v2, changedSig, "files.txt refused: bad signature"},
      {"an unknown key", v2, stranger.sign(v2, 6), "files.txt refused: unknown key " + stranger.id()},
      {"an older list replayed", v2, key.sign(v2, 4), "files.txt refused: replayed version 4 < 5"},
      {"an expired signature", v2, key.sign(v2, 6, kNow - 86400 * 400), "files.txt refused: expired at 2025-"},
      {"a 10 MB signature file", v2, std::string(10 * 1024 * 1024, '\n'),
       "files.txt refused: malformed: Response body too large: more than 4096 bytes"},
      {"a binary signature file", v2, std::string("\x89PNG\r\n\x1a\n", 8), "files.txt refused: malformed: not text"},
      {"a signature for another list", v2, key.sign("ui/b.abpk|x|1\n", 6), "files.txt refused: bad signature"},
  };
  for (const Case& c : cases) {
    restart();
    answer(c.list, c.sig);
    EXPECT_TRUE(logged(c.line, platform::LogLevel::Error)) << c.what << "\n" << logText();
    EXPECT_FALSE(manager->isUpdateRes) << c.what;
    EXPECT_EQ(fileRequests(), 0u) << c.what;
    EXPECT_FALSE(handedOver()) << c.what;
    EXPECT_EQ(localList(), "ui/a.abpk|old|4\n") << c.what;
    EXPECT_EQ(readFile(data() + "ui/a.abpk"), "zzzz") << c.what;
    // The version must stay 5 even though several refused signatures claim 6; it may rise only
    // with an accepted list.
    EXPECT_EQ(ListTrust::Load().version, 5u) << c.what;
  }

  // The old version stayed whole, and the good release is taken once it is served.
  restart();
  answer(v2, key.sign(v2, 6));
  serveAll("aaaa");
  EXPECT_TRUE(handedOver());
  EXPECT_EQ(localList(), v2);
  EXPECT_EQ(ListTrust::Load().version, 6u);
}

// Does not use restart(): the manager makes its own further attempts, so the requests and log
// lines of all four add up. The fourth attempt returns to the first host after a, b and c.
TEST_F(SignedUpdateTest, FourRefusedListsEndWithTheFailureText) {
  const std::string list = "ui/a.abpk|m|4\n";
  const TestKey stranger;
  manager->StartUpdateResource();
  const std::vector<std::string> hosts = {"http://a.test", "http://b.test", "http://c.test", "http://a.test"};
  for (int attempt = 0; attempt < 4; ++attempt) {
    answer(list, stranger.sign(list, 1));
    // Each refusal waits for the watchdog, which moves to the next host.
    EXPECT_EQ(listRequests().back()->url().substr(0, 13), hosts[attempt]);
    EXPECT_EQ(sigRequests().back()->url().substr(0, 13), hosts[attempt]);
    // A run of 12 is enough for the next attempt to begin. After the fourth the longer run of 31
    // lets the failure text appear, and the count of four below shows that no fifth attempt
    // started.
    runFor(attempt == 3 ? 31 : 12);
  }
  EXPECT_EQ(listRequests().size(), 4u);
  EXPECT_EQ(status(), Shell::StartLoading::Check_Loading + " Fail");
  EXPECT_EQ(count("files.txt refused: unknown key", platform::LogLevel::Error), 4u);
  EXPECT_FALSE(handedOver());
}

TEST_F(SignedUpdateTest, KeysOfTheWrongFormAreAClearError) {
  Shell::Md5Manager::Reset();
  // Replaces the good key set by the fixture before the update starts. The wrong text is reported
  // once the list has arrived, and no signature is requested, since there is no key to check it
  // with.
  desktop->meta().setString("listKeys", "ed25519:1234");
  manager->StartUpdateResource();
  frames(1);
  listRequests().back()->succeed("ui/a.abpk|m|4\n");
  frames(2);
  EXPECT_TRUE(logged("files.txt refused: the build meta's \"listKeys\": \"ed25519:1234\" is not a list key",
                     platform::LogLevel::Error))
      << logText();
  EXPECT_TRUE(sigRequests().empty());
  EXPECT_FALSE(manager->isUpdateRes);
}

// The list is validly signed, so the names are refused by a rule of their own. Such a download
// would overwrite the records the shell keeps in the same folder; the ordinary third entry is
// still fetched.
TEST_F(SignedUpdateTest, TheShellsOwnFileNamesAreNeverDownloaded) {
  const std::string list = "files.txt.state|x|4\nfiles.txt|y|4\nui/a.abpk|" + Shell::Util::md5("aaaa") + "|4\n";
  manager->StartUpdateResource();
  answer(list, key.sign(list, 1));
  EXPECT_EQ(fileRequests(), 1u);
  EXPECT_TRUE(logged("the list names files.txt.state, a file of the shell's own", platform::LogLevel::Error));
}

TEST_F(SignedUpdateTest, AListWhoseScriptsFailedIsSkippedUntilAnotherIsServed) {
  desktop->meta().setBool("rollback", true);
  const std::string local = "ui/a.abpk|" + Shell::Util::md5("aaaa") + "|4\n";
  writeFile(data() + "ui/a.abpk", "aaaa");
  writeFile(data() + "files.txt", local);
  const std::string bad = "ui/a.abpk|" + Shell::Util::md5("bbbb") + "|4\n";
  ListTrust::State state;
  state.version = 3;
  // A list is marked bad by the md5 of its whole text, so a list that differs in a single byte is
  // not covered by the mark.
  state.markBad(Shell::Util::md5(bad));
  ListTrust::Save(state);

  manager->StartUpdateResource();
  // Signed with version 3, equal to the stored one, so it passes the signature and replay checks
  // and is skipped for the bad mark alone. The start then goes on with the files already on disk.
  answer(bad, key.sign(bad, 3));
  EXPECT_TRUE(logged("files.txt skipped: the scripts of this list (md5 " + Shell::Util::md5(bad) + ") failed"));
  EXPECT_TRUE(handedOver());
  EXPECT_EQ(fileRequests(), 0u);
  EXPECT_EQ(localList(), local);
  // Later fetches are held to the version on disk.
  const std::vector<std::uint8_t> a{'a', 'a', 'a', 'a'}, b{'b', 'b', 'b', 'b'};
  EXPECT_EQ(ListTrust::RefuseFetched("ui/a.abpk", a), "");
  // These bytes match the skipped list, yet they are refused, because the local list is the one in
  // force.
  EXPECT_NE(ListTrust::RefuseFetched("ui/a.abpk", b), "");

  // A fixed list is taken, and the update's replaced file is kept until the scripts are ready.
  const std::string fixed = "ui/a.abpk|" + Shell::Util::md5("cccc") + "|4\n";
  restart();
  answer(fixed, key.sign(fixed, 4));
  // Checked before the download is answered: the old "aaaa" must already be in the keeper's folder
  // by the time "cccc" replaces it.
  EXPECT_EQ(readFile(data() + Shell::UpdateKeeper::kFolderName + "files/ui/a.abpk"), "aaaa");
  serveAll("cccc");
  EXPECT_EQ(localList(), fixed);
  EXPECT_EQ(readFile(data() + "ui/a.abpk"), "cccc");
}

// The wipe removes the resources and the list but spares the stored version. Without that, a wiped
// folder would accept an older signed list again.
TEST_F(SignedUpdateTest, AFirstRunWipeKeepsTheAcceptedVersion) {
  writeFile(data() + "ui/a.abpk", "aaaa");
  writeFile(data() + "files.txt", "ui/a.abpk|m|4\n");
  ListTrust::State state;
  state.version = 9;
  ListTrust::Save(state);
  ASSERT_TRUE(Shell::GameManager::WipeDataFolder());
  EXPECT_FALSE(exists(data() + "ui/a.abpk"));
  EXPECT_FALSE(exists(data() + "files.txt"));
  EXPECT_EQ(ListTrust::Load().version, 9u);
}

// Same Android setup and fake web, but "listKeys" is not set, which leaves signing off.
class UnsignedUpdateTest : public FlowTest {
 protected:
  UnsignedUpdateTest() : FlowTest(platform::RuntimePlatform::Android) { useFakeWeb(); }
};

TEST_F(UnsignedUpdateTest, WithoutKeysNoSignatureIsAskedForAndFetchesAreNotHeld) {
  manager->StartUpdateResource();
  frames(1);
  web.matching("files.txt?v=").back()->succeed("ui/a.abpk|m|4\n");
  frames(2);
  EXPECT_TRUE(web.matching("files.txt.sig").empty());
  EXPECT_TRUE(manager->isUpdateRes);
  EXPECT_FALSE(std::filesystem::exists(data() + ListTrust::kStateName));
  // Neither the unlisted name nor the empty content is refused, since no accepted list is in
  // force.
  EXPECT_EQ(ListTrust::RefuseFetched("ui/other.abpk", {}), "");
}

}  // namespace
}  // namespace flow_test
