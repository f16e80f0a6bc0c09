import { Check, Copy } from "lucide-react";
import { isValidElement, useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useLocale } from "../i18n/locale";
import { classifyCodeBlock, unfencePastedText, codeBlockLabel } from "./codeBlocks";
import { useCopyText } from "./useCopy";

/** Blocks taller than this fold; folded they show FOLDED_HEIGHT_PX, the rest is the slack that is not worth folding. */
export const FOLD_THRESHOLD_PX = 300;
export const FOLDED_HEIGHT_PX = 240;
export const COPIED_MARK_MS = 1500;

export function nodeText(node: ReactNode): string {
  if (node === null || node === undefined || typeof node === "boolean") return "";
  if (typeof node === "string" || typeof node === "number") return String(node);
  if (Array.isArray(node)) return node.map(nodeText).join("");
  if (isValidElement(node)) return nodeText((node.props as { children?: ReactNode }).children);
  return "";
}

function declaredLanguage(children: ReactNode, className?: string): string {
  const classes: string[] = [];
  const visit = (node: ReactNode) => {
    if (Array.isArray(node)) node.forEach(visit);
    else if (isValidElement(node)) {
      const c = (node.props as { className?: unknown }).className;
      if (typeof c === "string") classes.push(c);
    }
  };
  visit(children);
  if (className) classes.push(className);
  for (const c of classes) {
    const m = /(?:^|\s)language-(\S+)/.exec(c);
    if (m) return m[1];
  }
  return "";
}

export interface ChatCodeBlockProps {
  children?: ReactNode;
  className?: string;
  forUser?: boolean;
  color?: string;
}

export function ChatCodeBlock({ children, className, forUser = false, color }: ChatCodeBlockProps) {
  const { locale: t } = useLocale();
  const copy = useCopyText();
  const text = useMemo(() => nodeText(children).replace(/\n$/, ""), [children]);
  const declared = useMemo(() => declaredLanguage(children, className), [children, className]);
  const block = useMemo(() => classifyCodeBlock(text, declared), [text, declared]);
  const label = codeBlockLabel(block, t);
  const preRef = useRef<HTMLPreElement>(null);
  const [tall, setTall] = useState(false);
  const [folded, setFolded] = useState(true);
  const [copied, setCopied] = useState(false);

  useLayoutEffect(() => {
    const pre = preRef.current;
    if (!pre) return;
    const measure = () => setTall(pre.scrollHeight > FOLD_THRESHOLD_PX);
    measure();
    if (typeof ResizeObserver === "undefined") return;
    const observer = new ResizeObserver(measure);
    observer.observe(pre);
    return () => observer.disconnect();
  }, [text]);

  useEffect(() => {
    if (!copied) return;
    const timer = setTimeout(() => setCopied(false), COPIED_MARK_MS);
    return () => clearTimeout(timer);
  }, [copied]);

  const onCopy = async () => {
    const clean = unfencePastedText(text);
    if (!clean) return;
    if (await copy(clean)) setCopied(true);
  };

  const classes = [
    "chat-code",
    forUser ? "chat-code--user" : "chat-code--assistant",
    block.kind === "instructions" ? "chat-code--instructions" : "",
    tall && folded ? "chat-code--folded" : "",
  ].filter(Boolean);
  const copyTitle = copied ? t.chatCodeCopied : t.chatCodeCopy;

  return (
    <div className={classes.join(" ")} style={color ? { color } : undefined}>
      <div className="chat-code__bar">
        <span className="chat-code__lang">{label}</span>
        <button
          type="button"
          className={copied ? "chat-code__copy chat-code__copy--done" : "chat-code__copy"}
          title={copyTitle}
          aria-label={copyTitle}
          onClick={() => void onCopy()}
        >
          {copied ? <Check size={13} aria-hidden="true" /> : <Copy size={13} aria-hidden="true" />}
        </button>
      </div>
      <pre ref={preRef} className={forUser ? "chat-pre chat-pre--user" : "chat-pre"}>
        <code className={declared ? `language-${declared}` : undefined}>
          {text.split("\n").map((line, i) => (
            <span key={i} className="chat-code__line">
              {line}
              {"\n"}
            </span>
          ))}
        </code>
      </pre>
      {tall && (
        <button type="button" className="chat-code__toggle" onClick={() => setFolded((f) => !f)}>
          {folded ? t.chatCodeShowAll : t.chatCodeShowLess}
        </button>
      )}
    </div>
  );
}
