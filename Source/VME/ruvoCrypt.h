#ifndef ruvoCrypt_h
#define ruvoCrypt_h

#include <string>

// Checksums and pass-phrase encryption of data-item files, free functions
// over Crypto++. Checksums are MD5 digests as 32 upper-case hexadecimal
// digits. Encryption is a pass-phrase encryptor with an authentication
// code: new data is written with AES-128 / SHA-256 / HMAC-SHA-256; reading
// accepts that and the older two-key triple-DES / SHA-1 / HMAC-SHA-1 form,
// so files written under the older scheme stay readable. A decryption that
// fails (wrong pass phrase, damaged or forged data) yields no data: the
// output text is emptied and false is returned.
//
// The forms without a pass phrase use the built-in pass phrase, a setting:
// the environment variable RUVO_DATA_ENCRYPTION_PASS_PHRASE, else the
// settings-store key "DataEncryptionPassPhrase", else the default value.
// The pass phrase is never logged. No function throws; none keeps state.

// The pass phrase the forms without one use (never empty).
std::string ruvoGetDataEncryptionPassPhrase();

// Appends the checksum of the file's bytes (of `size` bytes) to `checksum`.
// On an error the "Error" box shows "Problem on calculating Checksum on
// file %s !!" (resp. "... on string!!") and nothing is appended.
void ChecksumOfFile(const char* fileName, std::string& checksum);
void ChecksumOfBuffer(const char* buffer, int size, std::string& checksum);

// Decrypts the file into `text` (replaced); the file holds the encrypted
// bytes or their Base64 text (an archive entry written out). True on
// success; false, with `text` empty, on an unreadable file, a wrong pass
// phrase or a failed authentication.
bool DecryptFileToString(const char* fileName, std::string& text, const char* passPhrase);
bool DecryptFileToString(const char* fileName, std::string& text);

// Decrypts the Base64 text made by EncryptStringToText (`size` bytes; line
// breaks allowed) into `text` (replaced); failure as DecryptFileToString.
bool DecryptTextToString(const char* base64, int size, std::string& text, const char* passPhrase);
bool DecryptTextToString(const char* base64, int size, std::string& text);

// Encrypts `size` bytes into the file, created or replaced atomically (a
// temporary file beside it, then a rename; nothing is left on failure).
bool EncryptBufferToFile(const char* buffer,
                         int size,
                         const char* fileName,
                         const char* passPhrase);
bool EncryptBufferToFile(const char* buffer, int size, const char* fileName);

// Encrypts `size` bytes (zero bytes allowed) into Base64 text with line
// breaks, at most 72 characters a line; `text` is replaced. False on error
// (`text` then empty).
bool EncryptStringToText(const char* buffer, int size, std::string& text, const char* passPhrase);
bool EncryptStringToText(const char* buffer, int size, std::string& text);

#endif
