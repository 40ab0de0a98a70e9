#pragma once

// The printer's fixed records of its network settings, as they travel in the Wi-Fi (class 0x11)
// and Ethernet (class 0x10) requests and replies. Every field is a text in the local 8-bit
// encoding, zero-padded; a text of the field's full width has no terminating zero.

struct wifi_data
{
    char bssid[20];
    char ssid[64];
    char flag[4];
    char password[64];
    char frequence[8];
    char signalStrong[8]; // dBm, decimal text
    char essidState[16];  // "COMPLETED" when connected
    char ipAddr[16];
    char net_wask[16];
    char netGate[16];
    char conn_tevk[8];
    char dns0[16];
    char dns1[16];
};
static_assert(sizeof(wifi_data) == 272, "wifi_data is the printer's 272-byte record");

struct eth_data
{
    char ethState[16];
    char ipAddress[16];
    char netMask[16];
    char netGate[16];
    char connTevk[8]; // "connect" when connected
    char dnsServer0[16];
    char dnsServer1[16];
};
static_assert(sizeof(eth_data) == 104, "eth_data is the printer's 104-byte record");
