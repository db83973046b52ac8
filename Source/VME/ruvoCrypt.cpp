/*
 * Encrypts and decrypts data with a pass phrase, as raw bytes in files or as Base64 text in
 * strings, and computes MD5 checksums as hexadecimal text. The overloads without a pass phrase
 * fetch the configured one and call their counterparts. Encryption goes through EncryptBytes and
 * then into a replaced file or Base64 text; decryption takes off the outer form and ends in
 * DecryptBytes. These functions report failure by returning false, with the output string, where
 * there is one, left empty. The checksum functions return nothing and show an error instead.
 */
#include "ruvoCrypt.h"

#include "ruvoGUIBusyInfo.h"
#include "ruvoLog.h"
#include "ruvoSettingsStore.h"
#include "ruvoTemporaryPaths.h"
#include "ruvoTextMode.h"

// Must stand before the md5.h include: it makes that header offer MD5 in the CryptoPP::Weak
// namespace used below.
#define CRYPTOPP_ENABLE_NAMESPACE_WEAK 1
#include <cryptopp/base64.h>
#include <cryptopp/default.h>
#include <cryptopp/filters.h>
#include <cryptopp/hex.h>
#include <cryptopp/md5.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <wx/confbase.h>
#include <wx/intl.h>
#include <wx/msgdlg.h>

namespace {
const char* const SOURCE = "Source\\VME\\ruvoCrypt";
const char* const PASS_PHRASE_VARIABLE = "RUVO_DATA_ENCRYPTION_PASS_PHRASE";
const char* const PASS_PHRASE_KEY = "DataEncryptionPassPhrase";
// The built-in value of the setting: 30 lower-case letters.
const char* const DEFAULT_PASS_PHRASE = "korvelmandistufebrogaliquenptx";

// The checksum functions' box: modal when dialogs can be shown, else the
// console error block.
void ShowChecksumError(const wxString& message)
{
  if (ruvoCanShowDialogs()) {
    // The busy boxes are hidden first so that they do not cover the modal message, and come back
    // once it is closed.
    ruvoGUIBusyInfo::HideAll();
    wxMessageBox(message, _("Error"), wxOK | wxICON_ERROR, nullptr);
    ruvoGUIBusyInfo::ShowAll();
  } else {
    ruvoPrintErrorBlock(message.utf8_string().c_str());
  }
}

// Opens a regular file for reading; -1 on failure.
int OpenRegularFile(const char* fileName)
{
  if (fileName == nullptr || *fileName == '\0') {
    return -1;
  }
  int fd = ::open(fileName, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return -1;
  }
  struct stat st;
  // The check is made on the open descriptor, not on the name, so it holds for the very file that
  // will be read. Directories and devices are refused. On success the caller has to close the
  // descriptor.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Reads `fd` to its end, handing each chunk to `consume`; false on a read
// error.
template<class Consume>
bool ReadAll(int fd, Consume consume)
{
  std::vector<char> chunk(1 << 16);
  for (;;) {
    ssize_t n = ::read(fd, chunk.data(), chunk.size());
    if (n < 0) {
      // A signal interrupted the read before any data came; this is no error, so the same read is
      // tried again.
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    if (n == 0) {
      return true;
    }
    // A read may return less than the 65536 bytes asked for, so only the n bytes received are
    // handed on.
    consume(chunk.data(), static_cast<std::size_t>(n));
  }
}

bool ReadWholeFile(const char* fileName, std::string& bytes)
{
  bytes.clear();
  int fd = OpenRegularFile(fileName);
  if (fd < 0) {
    return false;
  }
  bool ok = ReadAll(fd, [&bytes](const char* data, std::size_t n) { bytes.append(data, n); });
  ::close(fd);
  // After a read error the bytes gathered so far are dropped, so that a truncated file cannot pass
  // for a whole one.
  if (!ok) {
    bytes.clear();
  }
  return ok;
}

std::string HexOfDigest(const CryptoPP::byte* digest, std::size_t size)
{
  std::string hex;
  // The encoder owns the sink and deletes it. With true the letters are upper case; each byte
  // gives two characters, so a 16-byte MD5 digest becomes 32.
  CryptoPP::HexEncoder encoder(new CryptoPP::StringSink(hex), true);
  encoder.Put(digest, size);
  encoder.MessageEnd();
  return hex;
}

bool IsUsablePassPhrase(const char* passPhrase)
{
  return passPhrase != nullptr && *passPhrase != '\0';
}

// One decryptor with MAC over the whole message; true only when the pass
// phrase was accepted and the authentication code matched.
template<class Decryptor>
bool DecryptWith(const std::string& cipher, const char* passPhrase, std::string& plain)
{
  plain.clear();
  try {
    // The source takes ownership of the decryptor and the decryptor of its sink, so nothing is
    // deleted by hand. The raw pointer is kept for CheckLastMAC and is valid only while the source
    // exists.
    auto* decryptor = new Decryptor(passPhrase, new CryptoPP::StringSink(plain), true);
    CryptoPP::StringSource source(cipher, false, decryptor);
    source.PumpAll();
    // A wrong pass phrase and a short message throw; the MAC is checked
    // at the end of the message.
    if (!decryptor->CheckLastMAC()) {
      plain.clear();
      return false;
    }
    return true;
  } catch (const CryptoPP::Exception&) {
  } catch (const std::exception&) {
  }
  // Decrypted bytes may have reached the string before the exception, so they are removed;
  // unauthenticated text must not get to the caller.
  plain.clear();
  return false;
}

// Current scheme first, then the older triple-DES one.
bool DecryptBytes(const std::string& cipher, const char* passPhrase, std::string& plain)
{
  if (!IsUsablePassPhrase(passPhrase)) {
    plain.clear();
    return false;
  }
  // EncryptBytes writes the current scheme, so data made here opens on this first attempt; the
  // second one starts again from an empty result.
  if (DecryptWith<CryptoPP::DefaultDecryptorWithMAC>(cipher, passPhrase, plain)) {
    return true;
  }
  return DecryptWith<CryptoPP::LegacyDecryptorWithMAC>(cipher, passPhrase, plain);
}

bool EncryptBytes(const char* buffer, int size, const char* passPhrase, std::string& cipher)
{
  cipher.clear();
  // An empty buffer is valid, even as a null pointer with size 0. A negative size has to be
  // stopped here, since the cast to size_t below would turn it into a huge length.
  if (size < 0 || (buffer == nullptr && size > 0) || !IsUsablePassPhrase(passPhrase)) {
    return false;
  }
  try {
    CryptoPP::DefaultEncryptorWithMAC encryptor(passPhrase, new CryptoPP::StringSink(cipher));
    encryptor.Put(reinterpret_cast<const CryptoPP::byte*>(buffer), static_cast<std::size_t>(size));
    // Ends the message: without this call the last block would be missing from the cipher.
    encryptor.MessageEnd();
    return true;
  } catch (const CryptoPP::Exception&) {
  } catch (const std::exception&) {
  }
  cipher.clear();
  return false;
}

// Writes `bytes` to a temporary file beside `fileName`, then renames it
// onto the name; nothing is left behind on failure.
bool ReplaceFile(const char* fileName, const std::string& bytes)
{
  if (fileName == nullptr || *fileName == '\0') {
    return false;
  }
  // The temporary file gets the target's own path plus a suffix, which keeps it in the same
  // directory and file system, as rename requires. The name goes into a writable, null-terminated
  // buffer because MakeFile fills in the pattern.
  std::string pattern = std::string(fileName) + ".XXXXXX";
  std::vector<char> tmp(pattern.begin(), pattern.end());
  tmp.push_back('\0');
  int fd = ruvoTemporaryPaths::MakeFile(tmp.data());
  if (fd < 0) {
    return false;
  }
  bool ok = true;
  std::size_t done = 0;
  // A write may take only part of the data: if 4 of 10 bytes go out, the next turn starts at
  // offset 4 with 6 left. An interrupted write is repeated, any other error ends the loop.
  while (ok && done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      ok = (errno == EINTR);
      continue;
    }
    done += static_cast<std::size_t>(n);
  }
  // The data is flushed to disk before the rename, so the name does not come to point at unwritten
  // content. On a failure up to here the old file is still in place.
  ok = ok && ::fsync(fd) == 0;
  // close stands on the left of && so that it runs even after an earlier failure.
  ok = (::close(fd) == 0) && ok;
  ok = ok && std::rename(tmp.data(), fileName) == 0;
  if (!ok) {
    ::unlink(tmp.data());
  }
  ruvoTemporaryPaths::Unregister(tmp.data());
  return ok;
}

bool IsBase64Text(const std::string& bytes)
{
  // Line ends are allowed because EncryptStringToText breaks its output into lines. Empty data is
  // refused, and a single other byte, even a space, is enough to say no.
  return !bytes.empty() &&
         bytes.find_first_not_of(
           "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/=\r\n") ==
           std::string::npos;
}

void LogDecryptionFailure(const char* what)
{
  std::string message = "Cannot decrypt ";
  message += what;
  message += ": wrong pass phrase or damaged data";
  ruvoLogError(SOURCE, 140, message.c_str());
}
} // namespace

std::string ruvoGetDataEncryptionPassPhrase()
{
  // The environment variable wins over the stored setting, and that over the built-in value. An
  // empty value counts as not set at either place.
  const char* variable = std::getenv(PASS_PHRASE_VARIABLE);
  if (variable != nullptr && *variable != '\0') {
    return variable;
  }
  wxString stored;
  if (ruvoSettingsStore().Read(PASS_PHRASE_KEY, &stored) && !stored.empty()) {
    return stored.utf8_string();
  }
  return DEFAULT_PASS_PHRASE;
}

void ChecksumOfFile(const char* fileName, std::string& checksum)
{
  bool ok = false;
  try {
    int fd = OpenRegularFile(fileName);
    if (fd >= 0) {
      CryptoPP::Weak::MD5 md5;
      ok = ReadAll(fd, [&md5](const char* data, std::size_t n) {
        md5.Update(reinterpret_cast<const CryptoPP::byte*>(data), n);
      });
      ::close(fd);
      if (ok) {
        CryptoPP::byte digest[CryptoPP::Weak::MD5::DIGESTSIZE];
        md5.Final(digest);
        // The digest is appended, so text already in the string stays in front of it; on failure
        // the string is unchanged.
        checksum += HexOfDigest(digest, sizeof(digest));
      }
    }
  } catch (const std::exception&) {
    ok = false;
  }
  if (!ok) {
    ShowChecksumError(wxString::Format(_("Problem on calculating Checksum on file %s !!"),
                                       wxString::FromUTF8(fileName != nullptr ? fileName : "")));
  }
}

void ChecksumOfBuffer(const char* buffer, int size, std::string& checksum)
{
  bool ok = false;
  // Size 0 is valid and gives the digest of empty input; a negative size, or a null buffer with a
  // positive size, ends in the error message.
  if (size >= 0 && (buffer != nullptr || size == 0)) {
    try {
      CryptoPP::byte digest[CryptoPP::Weak::MD5::DIGESTSIZE];
      CryptoPP::Weak::MD5().CalculateDigest(
        digest, reinterpret_cast<const CryptoPP::byte*>(buffer), static_cast<std::size_t>(size));
      checksum += HexOfDigest(digest, sizeof(digest));
      ok = true;
    } catch (const std::exception&) {
    }
  }
  if (!ok) {
    ShowChecksumError(_("Problem on calculating Checksum on string!!"));
  }
}

bool DecryptFileToString(const char* fileName, std::string& text, const char* passPhrase)
{
  text.clear();
  std::string cipher;
  if (!ReadWholeFile(fileName, cipher)) {
    std::string message = "Cannot read encrypted file ";
    message += fileName != nullptr ? fileName : "";
    ruvoLogError(SOURCE, 120, message.c_str());
    return false;
  }
  // The raw form is tried first; only when that fails and every byte fits Base64 is the content
  // decoded and tried again.
  if (DecryptBytes(cipher, passPhrase, text)) {
    return true;
  }
  // An archive entry written to a file holds the Base64 form.
  if (IsBase64Text(cipher)) {
    std::string decoded;
    try {
      CryptoPP::StringSource source(
        cipher, true, new CryptoPP::Base64Decoder(new CryptoPP::StringSink(decoded)));
    } catch (const std::exception&) {
      decoded.clear();
    }
    if (!decoded.empty() && DecryptBytes(decoded, passPhrase, text)) {
      return true;
    }
  }
  // The name cannot be null here, because reading the file has already succeeded.
  LogDecryptionFailure(fileName);
  return false;
}

bool DecryptFileToString(const char* fileName, std::string& text)
{
  // The temporary string lives until the call has returned, so the pointer stays valid throughout.
  return DecryptFileToString(fileName, text, ruvoGetDataEncryptionPassPhrase().c_str());
}

bool DecryptTextToString(const char* base64, int size, std::string& text, const char* passPhrase)
{
  text.clear();
  if (size < 0 || (base64 == nullptr && size > 0)) {
    return false;
  }
  std::string cipher;
  try {
    CryptoPP::StringSource source(reinterpret_cast<const CryptoPP::byte*>(base64),
                                  static_cast<std::size_t>(size),
                                  true,
                                  new CryptoPP::Base64Decoder(new CryptoPP::StringSink(cipher)));
  } catch (const std::exception&) {
    cipher.clear();
  }
  if (!DecryptBytes(cipher, passPhrase, text)) {
    LogDecryptionFailure("text");
    return false;
  }
  return true;
}

bool DecryptTextToString(const char* base64, int size, std::string& text)
{
  return DecryptTextToString(base64, size, text, ruvoGetDataEncryptionPassPhrase().c_str());
}

bool EncryptBufferToFile(const char* buffer, int size, const char* fileName, const char* passPhrase)
{
  std::string cipher;
  // The file is touched only after the whole encryption has succeeded.
  return EncryptBytes(buffer, size, passPhrase, cipher) && ReplaceFile(fileName, cipher);
}

bool EncryptBufferToFile(const char* buffer, int size, const char* fileName)
{
  return EncryptBufferToFile(buffer, size, fileName, ruvoGetDataEncryptionPassPhrase().c_str());
}

bool EncryptStringToText(const char* buffer, int size, std::string& text, const char* passPhrase)
{
  text.clear();
  std::string cipher;
  if (!EncryptBytes(buffer, size, passPhrase, cipher)) {
    return false;
  }
  try {
    // Lines are broken after 72 characters, which is 54 cipher bytes: 100 bytes give 136
    // characters, as lines of 72 and 64.
    CryptoPP::StringSource source(
      cipher, true, new CryptoPP::Base64Encoder(new CryptoPP::StringSink(text), true, 72));
    return true;
  } catch (const std::exception&) {
  }
  text.clear();
  return false;
}

bool EncryptStringToText(const char* buffer, int size, std::string& text)
{
  return EncryptStringToText(buffer, size, text, ruvoGetDataEncryptionPassPhrase().c_str());
}
