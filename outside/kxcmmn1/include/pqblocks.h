// The global-memory blocks the main program's line, the fax engine and the
// script program hand one another: their sizes and the offsets of their
// fields, one definition for every side.
#pragma once

#include <cstddef>

// Sizes of the blocks exchanged with the fax engine and the script program.
constexpr size_t kConnectBlockSize = 270;
constexpr size_t kSetupBlockSize = 28;
constexpr size_t kJobBlockSize = 320;
constexpr size_t kReceiveBlockSize = 40;
constexpr size_t kFaxStatusSize = 294;
constexpr size_t kConnectReportSize = 38;
constexpr size_t kXferStatusSize = 816;
constexpr size_t kShareBlockSize = 40;
constexpr size_t kHostPathSize = 260;

// Offsets within those blocks.
namespace lineblk {
// Connection block.
constexpr size_t ConnCallerIdAt = 0;     // 16-bit: 4 when caller identification was captured
constexpr size_t ConnTimeAt = 2;         // 32-bit C-library time of the connection
constexpr size_t ConnDescriptionAt = 10, ConnDescriptionSize = 100;
constexpr size_t ConnCallerNameAt = 110, ConnCallerNameSize = 80;
constexpr size_t ConnCallerNumberAt = 190, ConnCallerNumberSize = 80;
// Setup block.
constexpr size_t SetupWindowAt = 0;
constexpr size_t SetupMonitorAt = 2;  // 32-bit: the lights window's handle (a pointer means nothing in another program)
constexpr size_t SetupEngineParamAt = 6;
constexpr size_t SetupFaxClassAt = 8;
constexpr size_t SetupFlowAt = 10;
constexpr size_t SetupSpeed1At = 12;
constexpr size_t SetupSpeed2At = 14;
constexpr size_t SetupValue178At = 16;
constexpr size_t SetupWord163At = 20;
constexpr size_t SetupMobileAt = 22;
// Job block.
constexpr size_t JobListBoxAt = 0;
constexpr size_t JobNumberAt = 2, JobNumberSize = 300;
constexpr size_t JobResolutionAt = 302;
constexpr size_t JobChannelAt = 318;
// Receive block.
constexpr size_t ReceiveCallTypeAt = 0;
// Status record of the fax engine.
constexpr size_t StatTotalAt = 4;
constexpr size_t StatDoneAt = 8;
constexpr size_t StatPathAt = 14, StatPathSize = 268;
constexpr size_t StatPagesAt = 282;
constexpr size_t StatPageAt = 284;
// Connection report.
constexpr size_t ReportStationAt = 0, ReportStationSize = 22;
constexpr size_t ReportResolutionAt = 22;
constexpr size_t ReportSpeedAt = 24;
// File-transfer status record.
constexpr size_t XferProtocolAt = 2;
constexpr size_t XferBatchFilesAt = 12;
constexpr size_t XferBatchSizeAt = 14;
constexpr size_t XferBatchDoneAt = 18;
constexpr size_t XferFileNumberAt = 22;
constexpr size_t XferFileNameAt = 24, XferFileNameSize = 260;
constexpr size_t XferDirectoryAt = 284, XferDirectorySize = 260;
constexpr size_t XferFileSizeAt = 544;
constexpr size_t XferFileDoneAt = 548;
constexpr size_t XferCpsAt = 552;
constexpr size_t XferRemainingAt = 556, XferRemainingSize = 260;
// Port-sharing block.
constexpr size_t ShareReasonAt = 38;
}  // namespace lineblk
