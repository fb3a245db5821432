#pragma once
// Numbers of the string-table texts this library shows.
namespace nc::ids {
inline constexpr int kConnectionErr = 62830;     // "GetHttpConnection err"
inline constexpr int kOpenRequestErr = 62831;    // "OpenRequest err"
inline constexpr int kFileException = 62832;     // "CFileException"
inline constexpr int kInternetError = 62833;     // "Inernet connection error : %d"
inline constexpr int kSendRequestExErr = 62834;  // "Error on HttpSendRequestEx "
inline constexpr int kWriteFileErr = 62835;      // "Error on InternetWriteFile "
inline constexpr int kEndRequestErr = 62836;     // "Error on HttpEndRequest "
inline constexpr int kInternetException = 62837; // "InternetException occur!\r\n%s"
inline constexpr int kOpenRequest = 62840;       // "OpenRequest"
inline constexpr int kIdleLimit = 70710;         // no byte within the receive time-out
inline constexpr int kLowSpeedLimit = 70711;     // too few bytes in a low-speed window
inline constexpr int kTotalLimit = 70712;        // the whole exchange ran too long
inline constexpr int kTransferPace = 70713;      // the rate, and the minutes the rest would take at it
inline constexpr int kTransferRate = 70714;      // the rate alone
inline constexpr int kReplyTooLarge = 70720;     // the reply passed the cap of %d MB
inline constexpr int kCancelled = 70721;         // the user's Cancel stopped the exchange
}  // namespace nc::ids
