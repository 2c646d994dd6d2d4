// The first run's packaged files: the debug copy list, confined paths and
// the copies made through an atomic replace; and the signatures of the
// content server's info and lists.

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "boot/BootFiles.h"
#include "boot/ContentSignature.h"
#include "support/files.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

namespace stdfs = std::filesystem;

// Tests the helpers that read the list of files to copy, keep the listed paths under a root and
// copy the files, then the helpers that find and check a content signature. The file helpers
// report failure by their return value and a log entry, the signature check by its return value
// and a reason text. Keys and signatures are made at run time by KeyPair, so no key is stored with
// the tests.
TEST(BootFiles, CopyListSkipsBlankLinesAndDropsCarriageReturns) {
  EXPECT_EQ(BootFiles::ReadCopyList("lua/Main.lua\r\n\r\n  \nlua/Game/Table.lua\n\n"),
            (std::vector<std::string>{"lua/Main.lua", "lua/Game/Table.lua"}));
  // An empty text gives an empty list, not a list with one empty name. The check after it shows
  // that a last line without a line break still counts.
  EXPECT_EQ(BootFiles::ReadCopyList(""), std::vector<std::string>{});
  EXPECT_EQ(BootFiles::ReadCopyList("one"), std::vector<std::string>{"one"});
}

TEST(BootFiles, PathsFromPackagedFilesStayUnderTheirRoot) {
  testing_support::TempDir root;
  testing_support::LogCapture log;
  // The third path looks harmless at its start: it enters "a", then climbs two levels and so ends
  // one above the root. The empty name is refused as well.
  for (const char* bad : {"../outside", "/etc/passwd", "a/../../b", ""}) {
    EXPECT_FALSE(BootFiles::ConfinedPath(root.path(), bad, "test")) << bad;
  }
  EXPECT_TRUE(log.Contains(kelvo::LogType::Error, "lies outside"));
  const auto inside = BootFiles::ConfinedPath(root.path(), "lua/Main.lua", "test");
  ASSERT_TRUE(inside);
  // The result is built on the root with symbolic links resolved, so the expected path needs
  // canonical too. The file itself need not exist: nothing was created under this root.
  EXPECT_EQ(*inside, stdfs::canonical(root.path()) / "lua/Main.lua");
}

TEST(BootFiles, CopyReplacesTheTargetWholeOrLeavesIt) {
  testing_support::TempDir folder;
  testing_support::WriteText(folder / "source.txt", "new");
  testing_support::WriteText(folder / "out/target.txt", "old");
  EXPECT_TRUE(BootFiles::CopyRawAssetToPath(folder / "source.txt", folder / "out/target.txt"));
  EXPECT_EQ(testing_support::ReadText(folder / "out/target.txt"), "new");
  // A missing source warns and leaves the target as it was.
  testing_support::LogCapture log;
  EXPECT_FALSE(BootFiles::CopyRawAssetToPath(folder / "missing.txt", folder / "out/target.txt"));
  EXPECT_TRUE(log.Contains(kelvo::LogType::Warning, "复制失败"));
  EXPECT_EQ(testing_support::ReadText(folder / "out/target.txt"), "new");
  // The folders "made/here" do not exist; the copy creates them.
  EXPECT_TRUE(BootFiles::CopyRawAssetToPath(folder / "source.txt", folder / "made/here/t.txt"));
}

TEST(ContentSignature, TheSignatureLiesAtTheSameAddressPlusSig) {
  // The ending goes on the path, before the query, so the channel parameter still reaches the
  // server unchanged. Without a query it simply goes at the end.
  EXPECT_EQ(ContentSignature::SignatureUrl("https://h:1/version/x?channel=2001_dev"),
            "https://h:1/version/x.sig?channel=2001_dev");
  EXPECT_EQ(ContentSignature::SignatureUrl("https://h/rev/2/lua/Lua_MD5"), "https://h/rev/2/lua/Lua_MD5.sig");
}

// A key pair made here; the signature as tools/pack writes it (64 raw bytes).
struct KeyPair {
  std::string publicPem;
  // The key is owned here and freed by OpenSSL's own function. This makes the struct movable but
  // not copyable.
  std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{nullptr, &EVP_PKEY_free};
  std::string Sign(const std::string& bytes) const {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    std::size_t length = 64;
    std::string signature(64, '\0');
    // No digest is named because Ed25519 does its own hashing; OpenSSL requires a null digest for
    // it and signs the whole message in one call.
    EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get());
    // `length` goes in as the buffer's size and comes back as the bytes written. An Ed25519
    // signature is 64 bytes, which fills the buffer exactly.
    EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                   reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    return signature;
  }
};

KeyPair MakeKeyPair() {
  KeyPair pair;
  pair.key.reset(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_PUBKEY(bio, pair.key.get());
  char* data = nullptr;
  // `data` points into the BIO's own memory, so the text must be copied into publicPem before
  // BIO_free.
  const long length = BIO_get_mem_data(bio, &data);
  pair.publicPem.assign(data, static_cast<std::size_t>(length));
  BIO_free(bio);
  return pair;
}

TEST(ContentSignature, OnlyTheRightKeysSignatureOfTheSameBytesPasses) {
  const KeyPair signer = MakeKeyPair();
  const KeyPair other = MakeKeyPair();
  const std::string info = R"({"SvnVersion": 101})";
  const std::string signature = signer.Sign(info);
  std::string why;
  EXPECT_TRUE(ContentSignature::Verify(signer.publicPem, info, signature, &why)) << why;
  struct Case {
    const char* what;
    std::string key, bytes, signature;
  };
  std::string flipped = signature;
  // Flips the lowest bit of one byte: the length stays right, so only the cryptographic check can
  // refuse it.
  flipped[10] = static_cast<char>(flipped[10] ^ 1);
  // Each row changes one input of the call that passed above, so the refusal can be put down to
  // that input. The signature cut to 63 bytes and the HTML page also have the wrong length.
  const Case cases[] = {
      {"another key", other.publicPem, info, signature},
      {"other bytes", signer.publicPem, info + " ", signature},
      {"a flipped signature byte", signer.publicPem, info, flipped},
      {"a short signature", signer.publicPem, info, signature.substr(0, 63)},
      {"no signature (an error page)", signer.publicPem, info, "<html>404</html>"},
      {"a key setting that is no key", "not a key", info, signature},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(ContentSignature::Verify(c.key, c.bytes, c.signature, &why)) << c.what;
    EXPECT_FALSE(why.empty()) << c.what;
  }
}

}  // namespace
