#pragma once
// Numbers of the string-table texts the platform link shows.
namespace wp::ids {
inline constexpr int kOk = 41007;                 // "确定"
inline constexpr int kCancel = 41162;             // "取消"
inline constexpr int kNotPublished = 261;         // "该赛事还未发布,请先发布!"
inline constexpr int kServiceError = 47301;       // "服务通讯错误"
inline constexpr int kNoAccessToken = 47302;      // "无法获取access_token"
inline constexpr int kLoginCancelled = 47303;     // "取消登陆"
inline constexpr int kNetError = 47304;           // "网络通讯错误\nerrOn:%d"
inline constexpr int kNetErrorText = 47305;       // "网络通讯错误\n%s\nerrOn:%d"
inline constexpr int kTooFrequent = 47306;        // "请求过余频烦"
inline constexpr int kConnectFailed = 47307;      // "连接服务器失败"
inline constexpr int kLoginCaption = 47308;       // "Vantora网登陆"
inline constexpr int kRegister = 47309;           // "我要注册"
inline constexpr int kResetPassword = 47310;      // "找回密码"
inline constexpr int kAccountLabel = 47311;       // "账号:"
inline constexpr int kPasswordLabel = 47312;      // "密码:"
inline constexpr int kAccountNote = 47313;        // "注:账号是指你在Vantora网注册的账户名"
inline constexpr int kPleaseWait = 47314;         // "请等待..."
inline constexpr int kPleaseWaitPlain = 47315;    // "Please wait.."
inline constexpr int kStopping = 70722;           // the wait dialog after Cancel
inline constexpr int kExchangeCancelled = 70721;  // an exchange that the user's Cancel stopped
inline constexpr int kServerInfo = 47316;         // "服务器信息"
inline constexpr int kBindCaption = 47317;        // "绑定会员系统上的赛事"
inline constexpr int kBindLabel = 47318;          // "请选择会员系统上待绑定的赛事。"
inline constexpr int kBindChoose = 47319;         // "请在列表上选择一个赛事"
inline constexpr int kBindAsk = 47320;            // "确定要将 %s 与当前赛事绑定吗"
inline constexpr int kPublishSteps = 326;      // the publish sequence's step lines
inline constexpr int kResultsColumns = 327;    // "名称;发布时间"
inline constexpr int kPublishCaption = 47330;  // "向Vantora网上传信息"
inline constexpr int kResultsCaption = 47331;  // "web成绩表管理"
inline constexpr int kNameCaption = 47332;     // "成绩表命名"
inline constexpr int kNameLabel = 47333;       // "请输入表头名称"
inline constexpr int kReportLevels = 47334;    // "上报等级"
inline constexpr int kDelete = 47335;          // "删除"
inline constexpr int kClose = 47336;           // "关闭"
inline constexpr int kRestoreDownloadFailed = 47340;  // "无法下载云端备份 %s" ...
inline constexpr int kRestoreDamaged = 47341;         // "云端备份 %s 已损坏" ...
}  // namespace wp::ids
