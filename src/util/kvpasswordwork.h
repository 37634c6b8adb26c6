#pragma once
// The work factor of new password hashes (iterations of PBKDF2-HMAC-SHA256):
// the default makes one check take some 50 to 100 ms, slow to try by brute
// force. Tests lower it for their own process; the program never does.
inline constexpr int kKvPasswordIterations = 300000;
int KvPasswordIterations();
void KvSetPasswordIterations(int n);
