#pragma once
// The work factor of new password hashes (iterations of PBKDF2-HMAC-SHA256):
// the default makes one check take some 50 to 100 ms, slow to try by brute
// force. Tests lower it for their own process; the program never does.
inline constexpr int kKvPasswordIterations = 300000;
// The most iterations a stored hash may claim: a small multiple of what the
// program writes. A stored hash that claims more was not written by this
// program (or was changed on its way, in an archive or an exchange file);
// checking it would keep the user waiting for minutes, so it is refused as
// damaged without being computed.
inline constexpr int kKvPasswordMaxIterations = 4 * kKvPasswordIterations;
int KvPasswordIterations();
// Sets the work factor of new hashes, within 1 and kKvPasswordMaxIterations
// (the program never writes what it would refuse).
void KvSetPasswordIterations(int n);
