import { CirclePlay, Globe, Music } from "lucide-react";
import type { MouseEvent, ReactNode } from "react";
import { isWebAddress, openExternal } from "./openExternal";

export const SOURCE_LABEL_CHARS = 28;

export function sourceHost(href: string): string {
  try {
    return new URL(href).hostname.replace(/^www\./i, "");
  } catch {
    return "";
  }
}

export function sourceKind(host: string): "video" | "music" | "web" {
  const h = host.toLowerCase();
  if (h === "youtu.be" || h.endsWith("youtube.com") || h.endsWith("youtube-nocookie.com")) return "video";
  if (h === "spotify.com" || h.endsWith(".spotify.com")) return "music";
  return "web";
}

export function sourceLabel(href: string, text: string, domainOnly: boolean): string {
  const host = sourceHost(href);
  const t = text.trim();
  const label = domainOnly || t === "" || isWebAddress(t) || t === host ? host : t;
  const chars = Array.from(label);
  return chars.length > SOURCE_LABEL_CHARS ? chars.slice(0, SOURCE_LABEL_CHARS).join("") + "…" : label;
}

function textOf(node: ReactNode): string {
  if (node === null || node === undefined || typeof node === "boolean") return "";
  if (typeof node === "string" || typeof node === "number") return String(node);
  if (Array.isArray(node)) return node.map(textOf).join("");
  if (typeof node === "object" && "props" in node) return textOf((node.props as { children?: ReactNode }).children);
  return "";
}

export function SourceLinkPill({ href, children, domainOnly = false }: { href: string; children?: ReactNode; domainOnly?: boolean }) {
  const host = sourceHost(href);
  const kind = sourceKind(host);
  const Icon = kind === "video" ? CirclePlay : kind === "music" ? Music : Globe;
  const open = (e: MouseEvent) => {
    e.preventDefault();
    void openExternal(href);
  };
  return (
    <a className={`chat-source-pill chat-source-pill--${kind}`} href={href} title={href} onClick={open} rel="noopener noreferrer" target="_blank">
      <Icon className="chat-source-pill__icon" size={12} aria-hidden="true" />
      <span className="chat-source-pill__label">{sourceLabel(href, textOf(children), domainOnly)}</span>
    </a>
  );
}
