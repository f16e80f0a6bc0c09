// Colour palettes of rendered messages, one per tone; "chat" and "dark" share one.

export type ChatTone = "light" | "chat" | "dark";

export interface ChatPalette {
  text: string;
  accent: string;
  codeBg: string;
  preBg: string;
  blockquoteBg: string;
  tableHeadBg: string;
  preBorder: string;
  blockquoteBorder: string;
  hrBorder: string;
  tableBorder: string;
  tableRowBorder: string;
  linkBg?: string;
  linkBorder?: string;
  linkColor?: string;
  linkHoverBg?: string;
  linkHoverBorder?: string;
}

const CHAT_PALETTE: ChatPalette = {
  text: "var(--vantis-chat-text)",
  accent: "#e87a3a",
  codeBg: "var(--vantis-chat-code-bg)",
  preBg: "var(--vantis-chat-pre-bg)",
  blockquoteBg: "var(--vantis-chat-blockquote-bg)",
  tableHeadBg: "var(--vantis-chat-table-head-bg)",
  preBorder: "var(--vantis-chat-separator)",
  blockquoteBorder: "var(--vantis-chat-separator)",
  hrBorder: "var(--vantis-chat-separator)",
  tableBorder: "var(--vantis-chat-separator)",
  tableRowBorder: "var(--vantis-chat-separator)",
  linkBg: "var(--vantis-chat-link-bg)",
  linkBorder: "var(--vantis-chat-link-border)",
  linkColor: "var(--vantis-chat-text)",
  linkHoverBg: "var(--vantis-chat-link-hover-bg)",
  linkHoverBorder: "var(--vantis-chat-link-hover-border)",
};

export const CHAT_THEMES: Readonly<Record<ChatTone, ChatPalette>> = {
  chat: CHAT_PALETTE,
  dark: CHAT_PALETTE,
  light: {
    text: "var(--vantis-text)",
    accent: "#e87a3a",
    codeBg: "var(--corv-input-bg)",
    preBg: "rgba(0, 0, 0, 0.04)",
    blockquoteBg: "rgba(0, 0, 0, 0.03)",
    tableHeadBg: "rgba(0, 0, 0, 0.04)",
    preBorder: "var(--corv-separator)",
    blockquoteBorder: "var(--corv-separator)",
    hrBorder: "var(--corv-separator)",
    tableBorder: "var(--corv-separator)",
    tableRowBorder: "var(--corv-separator)",
  },
};
