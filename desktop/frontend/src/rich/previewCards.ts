// Preview cards under an answer: designs from a recognised provider, and plain links that the
// answer pairs with a picture close by.
import { LOCALES, type LocaleCode } from "../i18n/locale";

export interface PreviewCard {
  key: string;
  id: string;
  providerName: string;
  href: string;
  title: string;
  actionLabel: string;
  actionUrl: string;
  imageUrl?: string;
  embedUrl?: string;
  logo?: string;
}

export interface PreviewProvider {
  id: string;
  name: string;
  hosts: string[];
  recognises(url: URL): boolean;
  title(code: LocaleCode): string;
  actionLabel(code: LocaleCode): string;
  stage: "embed" | "image";
  logo?: string;
  editUrl(url: URL): string;
  embedUrl(url: URL): string | undefined;
}

export const MAX_PREVIEW_CARDS = 4;
export const PICTURE_PAIR_DISTANCE = 800;
const GENERIC_TITLE_CHARS = 80;

function hostOf(url: URL): string {
  return url.hostname.toLowerCase().replace(/^www\./, "");
}

function onHost(host: string, domain: string): boolean {
  return host === domain || host.endsWith(`.${domain}`);
}

function trimSlashes(path: string): string {
  return path.replace(/\/+$/, "");
}

function withEnding(url: URL, ending: "/edit" | "/view"): string {
  const path = trimSlashes(url.pathname).replace(/\/(?:edit|view)$/i, "");
  return `${url.origin}${path}${ending}`;
}

const canva: PreviewProvider = {
  id: "canva",
  name: "Canva",
  hosts: ["canva.com", "canva.ai", "canva.link"],
  recognises(url) {
    const host = url.hostname.toLowerCase();
    if (onHost(host, "canva.link")) return trimSlashes(url.pathname) !== "";
    return (onHost(host, "canva.com") || onHost(host, "canva.ai")) && /\/(?:d|design)\//i.test(url.pathname);
  },
  title: (code) => LOCALES[code].previewCardDesignReady,
  actionLabel: (code) => LOCALES[code].previewCardEditInCanva,
  stage: "embed",
  logo: "/Canva/canva-seeklogo.svg",
  editUrl(url) {
    return onHost(url.hostname.toLowerCase(), "canva.link") ? url.href : withEnding(url, "/edit");
  },
  embedUrl(url) {
    // Only https pages are framed; the frame never gets a plain-http page.
    if (onHost(url.hostname.toLowerCase(), "canva.link") || url.protocol !== "https:") return undefined;
    return `${withEnding(url, "/view")}?embed`;
  },
};

export const PREVIEW_PROVIDERS: PreviewProvider[] = [canva];

/** Adds or replaces (same id) a provider. */
export function registerPreviewProvider(provider: PreviewProvider): void {
  const i = PREVIEW_PROVIDERS.findIndex((p) => p.id === provider.id);
  if (i >= 0) PREVIEW_PROVIDERS[i] = provider;
  else PREVIEW_PROVIDERS.push(provider);
}

/** A page that a card may show in its frame: https on a host some provider recognises. */
export function isAllowedEmbedUrl(address: string): boolean {
  let url: URL;
  try {
    url = new URL(address);
  } catch {
    return false;
  }
  if (url.protocol !== "https:") return false;
  const host = url.hostname.toLowerCase();
  return PREVIEW_PROVIDERS.some((p) => p.stage === "embed" && p.hosts.some((h) => onHost(host, h)) && p.recognises(url));
}

export function isHttpUrl(address: string): boolean {
  try {
    const url = new URL(address);
    return url.protocol === "http:" || url.protocol === "https:";
  } catch {
    return false;
  }
}

const TRAILING_PUNCTUATION = /[.,;:!?*>\]'"]$/;

export function cleanAddress(raw: string): string {
  let s = raw;
  while (s.length > 8 && TRAILING_PUNCTUATION.test(s)) s = s.slice(0, -1);
  const count = (ch: string) => s.split(ch).length - 1;
  while (s.endsWith(")") && count(")") > count("(")) s = s.slice(0, -1);
  return s;
}

const MEDIA_EXTENSION = /\.(?:png|jpe?g|webp|gif|avif|svg)$/i;
const MEDIA_HOST = /^(?:media\.|media-public\.|document-export\.|export-download\.)/;

function isMediaUrl(url: URL): boolean {
  return MEDIA_EXTENSION.test(url.pathname) || MEDIA_HOST.test(hostOf(url));
}

interface Picture {
  url: string;
  alt: string;
  start: number;
  end: number;
  used: boolean;
}
interface Link {
  url: URL;
  href: string;
  start: number;
  end: number;
}

const MARKDOWN_IMAGE = /!\[([^\]\n]*)\]\(\s*([^)\s]+)(?:\s+"[^"\n]*")?\s*\)/g;
const BARE_ADDRESS = /https?:\/\/[^\s<>"'`]+/gi;

function distance(a: { start: number; end: number }, b: { start: number; end: number }): number {
  if (a.end <= b.start) return b.start - a.end;
  if (b.end <= a.start) return a.start - b.end;
  return 0;
}

function takeNearestPicture(pictures: Picture[], link: Link): Picture | undefined {
  let best: Picture | undefined;
  let bestDistance = Infinity;
  for (const p of pictures) {
    if (p.used || p.url === link.href) continue;
    const d = distance(p, link);
    if (d < bestDistance) {
      best = p;
      bestDistance = d;
    }
  }
  if (!best || bestDistance > PICTURE_PAIR_DISTANCE) return undefined;
  best.used = true;
  return best;
}

function parseUrl(address: string): URL | null {
  try {
    const url = new URL(address);
    return url.protocol === "http:" || url.protocol === "https:" ? url : null;
  } catch {
    return null;
  }
}

export interface ExtractOptions {
  /** False while the text is still arriving: an address that runs to its very end may be cut short. */
  complete?: boolean;
}

export function extractPreviewCards(text: string, language: LocaleCode, options: ExtractOptions = {}): PreviewCard[] {
  if (!text.trim()) return [];
  const complete = options.complete ?? true;
  const pictures: Picture[] = [];
  for (const m of text.matchAll(MARKDOWN_IMAGE)) {
    const address = cleanAddress(m[2]);
    if (!parseUrl(address)) continue;
    pictures.push({ url: address, alt: m[1], start: m.index, end: m.index + m[0].length, used: false });
  }
  const insidePicture = (i: number) => pictures.some((p) => i >= p.start && i < p.end);

  const links: Link[] = [];
  const seenLinks = new Set<string>();
  const mediaSeen = new Set(pictures.map((p) => p.url));
  for (const m of text.matchAll(BARE_ADDRESS)) {
    if (insidePicture(m.index)) continue;
    // A card made from half an address would frame the wrong page, then another one as the rest arrives.
    if (!complete && m.index + m[0].length === text.length) continue;
    const href = cleanAddress(m[0]);
    const url = parseUrl(href);
    if (!url) continue;
    const span = { start: m.index, end: m.index + href.length };
    if (isMediaUrl(url)) {
      if (!mediaSeen.has(href)) {
        mediaSeen.add(href);
        pictures.push({ url: href, alt: "", ...span, used: false });
      }
      continue;
    }
    if (seenLinks.has(href)) continue;
    seenLinks.add(href);
    links.push({ url, href, ...span });
  }

  const cards: PreviewCard[] = [];
  const byKey = new Map<string, PreviewCard>();
  const generic: Link[] = [];
  for (const link of links) {
    const provider = PREVIEW_PROVIDERS.find((p) => p.recognises(link.url));
    if (!provider) {
      generic.push(link);
      continue;
    }
    const path = trimSlashes(trimSlashes(link.url.pathname).replace(/\/(?:edit|view)$/i, ""));
    const key = `${provider.id}:${hostOf(link.url)}${path}`.toLowerCase();
    const picture = takeNearestPicture(pictures, link);
    const existing = byKey.get(key);
    if (existing) {
      if (/\/edit\/?$/i.test(link.url.pathname)) existing.actionUrl = provider.editUrl(link.url);
      if (!existing.imageUrl && picture) existing.imageUrl = picture.url;
      continue;
    }
    const card: PreviewCard = {
      key,
      id: provider.id,
      providerName: provider.name,
      href: link.href,
      title: provider.title(language),
      actionLabel: provider.actionLabel(language),
      actionUrl: provider.editUrl(link.url),
    };
    if (picture) card.imageUrl = picture.url;
    const embed = provider.embedUrl(link.url);
    if (embed) card.embedUrl = embed;
    if (provider.logo) card.logo = provider.logo;
    cards.push(card);
    byKey.set(key, card);
    if (cards.length === MAX_PREVIEW_CARDS) return cards;
  }

  const t = LOCALES[language];
  for (const link of generic) {
    if (cards.length >= MAX_PREVIEW_CARDS) break;
    const key = `link:${hostOf(link.url)}${link.url.pathname}${link.url.search}`;
    if (byKey.has(key)) continue;
    const picture = takeNearestPicture(pictures, link);
    if (!picture) continue;
    const alt = picture.alt.trim();
    const title = alt && !isHttpUrl(alt) ? Array.from(alt).slice(0, GENERIC_TITLE_CHARS).join("") : t.previewCardGenericTitle;
    const card: PreviewCard = {
      key,
      id: "link",
      providerName: link.url.hostname,
      href: link.href,
      title,
      actionLabel: t.previewCardOpen,
      actionUrl: link.href,
      imageUrl: picture.url,
    };
    cards.push(card);
    byKey.set(key, card);
  }
  return cards;
}
