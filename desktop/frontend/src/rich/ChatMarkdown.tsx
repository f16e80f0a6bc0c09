// The one renderer of chat messages, documents and task results. Answers are untrusted text:
// raw HTML is never rendered, addresses pass react-markdown's URL filter, formulas render with
// KaTeX's trust off, and links open in the browser through the shell, never in this window.
import "katex/dist/katex.min.css";
import "./chatMarkdown.css";
import { Link2 } from "lucide-react";
import { Fragment, memo, useMemo, type CSSProperties, type MouseEvent, type ReactNode } from "react";
import Markdown, { type Components, type Options } from "react-markdown";
import rehypeKatex from "rehype-katex";
import remarkBreaks from "remark-breaks";
import remarkGfm from "remark-gfm";
import remarkMath from "remark-math";
import { cleanAnswerText } from "../service/answerText";
import { useLocale } from "../i18n/locale";
import { ChatCodeBlock } from "./ChatCodeBlock";
import { CHAT_THEMES, type ChatTone } from "./chatThemes";
import { fenceCodeRuns } from "./codeDetection";
import { McpPreviewCard } from "./McpPreviewCard";
import { splitMarkdownBlocks } from "./markdownBlocks";
import { isWebAddress, openExternal } from "./openExternal";
import { extractPreviewCards } from "./previewCards";
import { SourceLinkPill } from "./SourceLinkPill";
import { spaceDashes, stripMathDelimiters } from "./textPrep";
import { isPictureAddress } from "../service/pictureAddress";
import { serviceBaseUrl } from "../service/serviceUrl";

export type ChatVariant = "assistant" | "user";
export type ChatSources = boolean | "domain";

export interface ChatMarkdownProps {
  content: unknown;
  variant?: ChatVariant;
  tone?: ChatTone;
  math?: boolean;
  sources?: ChatSources;
  /** The answer is still arriving: links that may be cut short make no preview card yet. */
  streaming?: boolean;
}

export const MAX_CARDS_SHOWN = 4;

export function prepareMessageText(content: unknown, variant: ChatVariant, math: boolean): string {
  let text = cleanAnswerText(content);
  if (variant === "user") text = fenceCodeRuns(text);
  text = spaceDashes(text);
  if (!math) text = stripMathDelimiters(text);
  return text;
}

function pluginsFor(variant: ChatVariant, math: boolean): { remark: NonNullable<Options["remarkPlugins"]>; rehype: NonNullable<Options["rehypePlugins"]> } {
  if (variant === "user") return { remark: [remarkGfm, remarkBreaks], rehype: [] };
  if (math) return { remark: [remarkGfm, remarkMath], rehype: [[rehypeKatex, { trust: false }]] };
  return { remark: [remarkGfm], rehype: [] };
}

function openInBrowser(href: string | undefined) {
  return (e: MouseEvent) => {
    // Whatever the address, this window never follows it.
    e.preventDefault();
    void openExternal(href);
  };
}

function buildComponents(tone: ChatTone, sources: ChatSources, variant: ChatVariant): Components {
  return {
    pre: ({ children }) => (
      <ChatCodeBlock forUser={variant === "user"} color="var(--cm-text)">
        {children as ReactNode}
      </ChatCodeBlock>
    ),
    code: ({ className, children }) => <code className={className ? `chat-inline-code ${className}` : "chat-inline-code"}>{children}</code>,
    a: ({ href, children }) => {
      if (!href) return <span className="chat-link-text">{children}</span>;
      if (sources === true || (sources === "domain" && isWebAddress(href))) {
        return (
          <SourceLinkPill href={href} domainOnly={sources === "domain"}>
            {children}
          </SourceLinkPill>
        );
      }
      if (tone !== "light") {
        return (
          <a className="chat-pill-link" href={href} title={href} target="_blank" rel="noopener noreferrer" onClick={openInBrowser(href)}>
            <Link2 className="chat-pill-link__icon" size={12} aria-hidden="true" />
            <span className="chat-pill-link__text">{children}</span>
          </a>
        );
      }
      return (
        <a className="chat-link" href={href} target="_blank" rel="noopener noreferrer" onClick={openInBrowser(href)}>
          {children}
        </a>
      );
    },
    img: ({ src, alt }) => {
      // Pictures come only from https addresses or the service itself; anything else shows its description.
      if (!isPictureAddress(src, serviceBaseUrl())) return alt ? <span className="chat-image-alt">{alt}</span> : null;
      return <img className="chat-image" src={src} alt={alt ?? ""} loading="lazy" referrerPolicy="no-referrer" />;
    },
    table: ({ children }) => (
      <div className="chat-table-scroll">
        <table className="chat-table">{children}</table>
      </div>
    ),
  };
}

type Plugins = ReturnType<typeof pluginsFor>;

// A block whose text did not change is not parsed again.
const MarkdownBlock = memo(function MarkdownBlock({ text, plugins, components }: { text: string; plugins: Plugins; components: Components }) {
  return (
    <Markdown remarkPlugins={plugins.remark} rehypePlugins={plugins.rehype} components={components}>
      {text}
    </Markdown>
  );
});

export const ChatMarkdown = memo(function ChatMarkdown({
  content,
  variant = "assistant",
  tone = "light",
  math = true,
  sources = false,
  streaming = false,
}: ChatMarkdownProps) {
  const { code } = useLocale();
  const prepared = useMemo(() => prepareMessageText(content, variant, math), [content, variant, math]);
  const cards = useMemo(
    () => (variant === "assistant" ? extractPreviewCards(prepared, code === "es" ? "es" : "en", { complete: !streaming }).slice(0, MAX_CARDS_SHOWN) : []),
    [prepared, variant, code, streaming],
  );
  const components = useMemo(() => buildComponents(tone, sources, variant), [tone, sources, variant]);
  const plugins = useMemo(() => pluginsFor(variant, math), [variant, math]);
  const style = useMemo(() => paletteStyle(tone), [tone]);
  const blocks = useMemo(() => splitMarkdownBlocks(prepared, math && variant === "assistant"), [prepared, math, variant]);

  return (
    <div className={`chat-markdown chat-markdown--${tone} chat-markdown--${variant}`} style={style}>
      {blocks.map((text, i) => (
        // The parser puts a line break between top-level blocks; so do the joins.
        <Fragment key={i}>
          {i > 0 && "\n"}
          <MarkdownBlock text={text} plugins={plugins} components={components} />
        </Fragment>
      ))}
      {cards.length > 0 && (
        <div className="chat-preview-cards">
          {cards.map((card) => (
            <McpPreviewCard key={card.key} model={card} />
          ))}
        </div>
      )}
    </div>
  );
});

function paletteStyle(tone: ChatTone): CSSProperties {
  const p = CHAT_THEMES[tone];
  const vars: Record<string, string> = {
    "--cm-text": p.text,
    "--cm-accent": p.accent,
    "--cm-code-bg": p.codeBg,
    "--cm-pre-bg": p.preBg,
    "--cm-quote-bg": p.blockquoteBg,
    "--cm-table-head-bg": p.tableHeadBg,
    "--cm-pre-border": p.preBorder,
    "--cm-quote-border": p.blockquoteBorder,
    "--cm-hr-border": p.hrBorder,
    "--cm-table-border": p.tableBorder,
    "--cm-row-border": p.tableRowBorder,
  };
  if (p.linkBg) vars["--cm-link-bg"] = p.linkBg;
  if (p.linkBorder) vars["--cm-link-border"] = p.linkBorder;
  if (p.linkColor) vars["--cm-link-color"] = p.linkColor;
  if (p.linkHoverBg) vars["--cm-link-hover-bg"] = p.linkHoverBg;
  if (p.linkHoverBorder) vars["--cm-link-hover-border"] = p.linkHoverBorder;
  return vars as CSSProperties;
}
