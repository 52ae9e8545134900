#include "agents/terms/terms_document.hpp"

#include "core/crypto.hpp"

namespace vostrel::terms {

// A change of a single byte here needs a new TERMS_VERSION, so that every
// trader is asked to accept the new text.
constinit const std::string_view TERMS_TEXT = R"terms(# Vostrel Terms of Use and Risk Disclosure

Version 2026-11-11

These Terms of Use and Risk Disclosure ("these terms") are an agreement between you and Kestrow, the maker of Vostrel ("we", "us", "our"). They apply to anyone who installs, opens or uses the Vostrel desktop trading assistant, its companion window, its phone pairing and any service it connects to on Kestrow's behalf (together, "the software"). By using the software you confirm that you have read these terms, that you understand them, and that you agree to be bound by them. If you use the software on behalf of a company or another person, you confirm that you are allowed to accept these terms for them, and "you" then includes them. If you do not agree, do not use the software.

Please read the whole text, in particular the sections on trading risks, the disclaimer of warranties, the assumption of risk and the limitation of liability. They explain that trading can lose you money, that the software can be wrong or fail, and that the results of your trading are yours alone.

## 1. What Vostrel is and is not

1.1. Vostrel is a desktop tool that helps you organise your own trading. It connects to a trading terminal that you run and control, shows information about your account, your positions and the markets, performs calculations such as position sizes and risk figures, keeps records and journals, and can send orders to your terminal when you ask it to or when you have switched on a feature that does so for you.

1.2. Vostrel is not a broker, a dealer, an exchange, a bank, a custodian of money or assets, an investment adviser, a portfolio manager or a financial planner. We do not hold your money, we do not execute trades ourselves and we are not a party to any trade you make. Your trades are made between you and your broker, under your broker's terms.

1.3. Nothing in the software, including charts, indicators, scores, alerts, summaries, proposals, backtests, statistics, messages from the companion, text written by language models, news items and calendar entries, is investment advice, a personal recommendation, an offer, or a solicitation to buy or sell any financial instrument. Such output is general information produced by automated means. It does not take into account your financial situation, your objectives or your knowledge and experience.

1.4. The software is a tool. Like any tool it can be used well or badly, and it can have faults. It does not replace your own judgement, your own checks, or advice from a qualified professional where you need it.

## 2. Every trading decision is your own

2.1. You alone decide whether, when, what and how much to trade. Every order that reaches your terminal through the software is treated as your order, whether you pressed a button, approved a proposal, accepted a suggestion from the companion, asked a paired phone to act, or switched on an automatic feature such as an auto mode, a trend desk, a trade management rule or a rule of your own that then placed, changed or closed an order.

2.2. When you switch on a feature that acts without asking you each time, you remain responsible for everything it does while it is on. You are responsible for choosing its settings, for watching what it does, and for switching it off when it no longer suits you or when it behaves in a way you did not expect.

2.3. Risk limits, pre-trade checks, stop-loss repair, daily loss locks, blackout periods and similar protective features are aids. They reduce some risks under some conditions. They can be misconfigured, they can be switched off, they depend on data that can be late or wrong, and they can fail. Do not rely on them as your only protection.

2.4. Past results, whether your own, those of a strategy, those of a backtest or those shown in any example, do not predict future results.

## 3. Disclosure of trading risks

3.1. Trading foreign exchange, contracts for difference, futures, options, cryptocurrencies, shares, indices, commodities and other financial instruments involves a high level of risk and is not suitable for everyone. You can lose some or all of the money you put in. With leveraged products, and with some account types, you can lose more than your deposit and owe money to your broker.

3.2. Leverage magnifies both gains and losses. A small price movement against you can cause a large loss, a margin call, or the automatic closing of your positions by your broker at a price you did not choose.

3.3. Markets can move very fast. Prices can gap over your stop-loss level, for example over a weekend, at the release of economic news or at the open of a trading session, so that a stop order is filled at a much worse price than the one you set. Liquidity can disappear, spreads can widen sharply, and orders can be rejected, partly filled or filled with slippage.

3.4. Prices, quotes, account figures and other data shown in the software come from your terminal, your broker and other sources. They can be delayed, incomplete, different from the prices at which orders are actually filled, or simply wrong.

3.5. Technology fails. Your computer, its operating system, your internet connection, your terminal, your broker's servers, the link between the software and your terminal, and the software itself can stop, slow down, disconnect or behave unexpectedly. An order may then not be sent, may be sent late, may be sent more than once, or may be sent when you believed it would not be. A position may be left open, or left without the protection you intended.

3.6. Automated trading adds its own risks. Rules and strategies can behave differently in live markets than in a backtest or a demonstration, can react to faulty data, and can place many orders quickly. Text and suggestions produced by language models can be confidently wrong.

3.7. Taxes, fees, commissions, swaps and financing charges reduce your results. Their treatment depends on your circumstances and where you live.

3.8. Only trade with money you can afford to lose. If you are unsure whether trading is suitable for you, seek independent advice before you start.

## 4. Your responsibilities

4.1. You must be old enough to enter into a binding agreement where you live, and you must be allowed by the law that applies to you to trade the instruments you trade and to use software of this kind.

4.2. You are responsible for choosing your broker, for your account with your broker, for the terms you agree with your broker, and for making sure that using the software is allowed under those terms and under the rules of any trading competition, evaluation or funded-account programme you take part in.

4.3. You are responsible for checking every setting you make, including risk limits, position sizes, symbols, lot sizes, stop-loss and take-profit levels, schedules and automatic features, before you rely on it, and for checking the results in your terminal and with your broker.

4.4. You are responsible for the computer on which you run the software: keeping it secure, keeping its operating system and your terminal up to date, protecting your passwords, keys and access codes, and controlling who can use it. Anyone who can use your computer or a phone you have paired may be able to act in the software in your name.

4.5. You are responsible for keeping your own records as required by law, for reporting and paying any taxes, and for keeping backups of data that matters to you.

4.6. You will use the software only in accordance with these terms and the law.

## 5. Licence to use the software and acceptable use

5.1. Subject to these terms, we grant you a personal, non-exclusive, non-transferable, revocable licence to install and use the software on computers you own or control, for your own trading. Where you have bought a plan with other limits, those limits apply as well.

5.2. The software, its design, its texts and its other content are owned by Kestrow or its licensors and are protected by law. Apart from the licence in 5.1, no rights are granted to you. Parts of the software may be made available under open-source licences; where they are, those licences govern those parts.

5.3. You must not, and must not let anyone else: copy, sell, rent, lend or sublicense the software except as these terms or an applicable open-source licence allow; remove or change notices of ownership; get around licence checks, plan limits or security measures; use the software to break any law, any rule of a market or any term of your broker; use the software to manipulate markets, to abuse a broker's or a platform's systems, or to interfere with other people's use of them; use the software to place trades for other people without the authorisation that the law requires; or try to gain unauthorised access to our services or to other users' data.

5.4. Reverse engineering is not allowed except to the extent that the law gives you a right to it that cannot be excluded by agreement.

## 6. User accounts and payments

6.1. Some features may require an account with Kestrow. You must give accurate information when you create it, keep your sign-in details secret, and tell us promptly if you believe someone else has used your account. You are responsible for what happens under your account.

6.2. Where a feature or plan is offered for a fee, the price, the billing period and what is included are shown to you before you pay. Fees are charged in advance for each billing period unless stated otherwise. Unless the law that applies to you gives you a right to a refund, fees already paid are not refunded, including when you stop using the software during a period.

6.3. You can cancel a paid plan at any time; the cancellation takes effect at the end of the period already paid for. We may change prices for future periods; we will tell you in advance, and you can cancel before the new price applies.

6.4. Fees do not include any taxes that apply to them unless stated otherwise. Fees for the software are separate from anything you pay your broker, data providers or other services you use with it.

## 7. Availability and changes of the software

7.1. We aim to keep the software and our services working well, but we do not promise that they will always be available, without interruption, on time, or free of errors. Our services may be unavailable for maintenance, because of faults, or for reasons outside our control.

7.2. We may change, add or remove features of the software, including features that interact with your terminal. An update may change how the software behaves. Read the notes that come with an update, and check your settings and automatic features after updating.

7.3. The software depends on your operating system, your terminal and services of other parties. Changes to any of them may stop the software from working, in whole or in part, and we may not be able to restore that.

7.4. We may stop offering the software or any service connected to it. Where we do so for a paid plan, we will tell you in advance where we reasonably can.

## 8. Disclaimer of warranties

8.1. The software is provided "as is" and "as available". To the fullest extent the law allows, we give no warranty, condition or promise of any kind, express or implied, about the software or its output, including any implied warranty of merchantability, satisfactory quality, fitness for a particular purpose, accuracy, completeness, timeliness or non-infringement.

8.2. In particular we do not warrant that the software will meet your needs, that it will make money or avoid losses, that its calculations, data, alerts or suggestions are correct, that orders will be sent, changed or closed as you intend, that protective features will work when you need them, or that faults will be corrected.

8.3. Some laws do not allow certain warranties to be excluded. Where such a law applies to you, the exclusions above apply only as far as that law allows.

## 9. Assumption of risk and release

9.1. You understand the risks described in these terms, in particular in section 3, and you accept them. You use the software, and you trade, entirely at your own risk.

9.2. To the fullest extent the law allows, you release Kestrow and its owners, directors, employees, contractors and suppliers from claims for trading losses and lost opportunities that arise from your trading decisions, from orders you placed or allowed the software to place, from the behaviour of markets, your broker or your terminal, and from the use of the software's output in your decisions.

9.3. This release does not cover claims that the law does not allow to be released, such as liability for fraud or for death or personal injury caused by negligence.

## 10. Limitation of liability

10.1. To the fullest extent the law allows, Kestrow is not liable to you for any indirect, incidental, special, consequential or punitive damages, or for any loss of profits, revenue, trading gains, opportunity, data or goodwill, however caused, even if we were told that such a loss was possible.

10.2. To the fullest extent the law allows, our total liability to you for all claims arising out of or relating to the software or these terms is limited to the greater of the fees you paid us for the software in the twelve months before the event that gave rise to the claim, and fifty euros or the equivalent in your currency.

10.3. Nothing in these terms limits or excludes liability that cannot be limited or excluded by law, including liability for fraud, for wilful misconduct, or for death or personal injury caused by negligence, or any rights you have as a consumer that cannot be waived.

## 11. Indemnity

11.1. To the extent the law allows, you agree to compensate Kestrow and its owners, directors, employees, contractors and suppliers for losses, damages, costs and reasonable legal fees that arise from a claim by someone else caused by your breach of these terms, your breach of any law or of the rules of any market or broker, or your use of the software to trade for or advise other people.

11.2. We will tell you about such a claim promptly, and you may take part in the defence with your own advisers at your own cost.

## 12. Services of other parties

12.1. The software works with products and services that we do not own or control, such as your trading terminal and its maker, your broker, market data and news sources, economic calendars, language model providers, messaging services, app stores and payment providers.

12.2. Your use of those products and services is governed by their own terms and privacy notices. We are not responsible for their availability, accuracy, conduct, fees or handling of your data, and a link or connection to them does not mean we endorse them.

12.3. When you enter a key or an account of another provider into the software, you authorise the software to use it on your behalf to reach that provider. Charges that the provider makes for that use are between you and the provider.

## 13. Your data

13.1. The software keeps most of your data on your own computer: settings, journals, records of orders, histories and similar files in its data folder. You are responsible for that computer and for backing up that data.

13.2. Secrets such as keys and access codes are kept in your system's secret store where one is available. Where the software has to keep them in a file instead, it tells you so.

13.3. Some features send data away from your computer, for example to a language model provider you have configured, to a news or calendar source, to a paired phone, or to our own services for accounts, relays, announcements and updates. The software only does so for the features you use, and sends what the feature needs. What we do with data that reaches our services is described in our privacy notice.

13.4. We may collect limited technical information, such as crash reports and version numbers, where you allow it, in order to keep the software working and to fix faults.

13.5. You keep all rights in the data you create with the software. You give us the permissions we need to process data that reaches our services in order to provide those services to you.

## 14. Changes to the terms and termination

14.1. We may change these terms, for example when the software changes, when the law changes or when we need to explain something more clearly. Each version carries its own version date. When a new version applies, the software shows it to you and asks you to accept it before you can use the features that can place, manage or automate orders. If you do not accept a new version, you may stop using the software.

14.2. You may stop using the software at any time by uninstalling it. Removing the software does not remove data it kept in its data folder; you can delete that folder yourself.

14.3. We may suspend or end your licence, or your access to our services, if you seriously or repeatedly break these terms, if the law requires it, or if your use puts other users, our services or other parties at risk. Where reasonable, we will tell you first and give you a chance to put things right.

14.4. When the licence ends, you must stop using the software. Sections 2, 3, 8, 9, 10, 11, 15 and any other terms that by their nature should continue, continue to apply after the end.

## 15. General provisions

15.1. These terms, together with any plan terms and privacy notice they refer to, are the whole agreement between you and Kestrow about the software, and they replace any earlier agreement about the same subject.

15.2. If a court finds any part of these terms invalid or unenforceable, that part is changed as little as needed to make it enforceable, and the rest of the terms stay in force.

15.3. If we do not enforce a right under these terms straight away, we have not given it up.

15.4. You may not transfer your rights or obligations under these terms without our written consent. We may transfer ours to a business that takes over the software, provided that your rights under these terms are not reduced.

15.5. We are not responsible for failures or delays caused by events outside our reasonable control, such as failures of networks, power, markets, brokers or other parties' services, natural events, or acts of public authorities.

15.6. These terms are governed by the law of the place where Kestrow is established, and disputes are decided by the courts there, unless the law of the place where you live gives you the right to rely on its own rules or its own courts.

15.7. These terms are written in English. If they are translated, the English version applies where the two differ.

## 16. Contact

16.1. If you have a question about these terms, a complaint about the software, or a notice to give us, contact Kestrow through the support and contact details shown on Kestrow's website for Vostrel or under Help in the software.

16.2. Please include the version of the software you use and, where it concerns a trade, the time, the symbol and the ticket number, so that we can look into it. We cannot see your broker account and cannot reverse or change trades made with your broker; questions about fills, prices and account balances belong with your broker.

## Summary in plain language

This summary is here to help you read the terms; it is not a replacement for them, and where the two differ, the full text above applies.

- Vostrel is a tool for your own trading. It is not a broker and it does not give investment advice.
- Every trade is your decision, including trades placed by automatic features you switched on.
- Trading is risky. You can lose money quickly, and with leverage you can lose more than you put in.
- The software, your computer, your terminal, your broker and the connections between them can fail or be wrong. Protective features can help, but they are not a guarantee.
- Check your settings and your results yourself, keep your computer and your keys secure, and keep backups.
- The software is provided as it is. As far as the law allows, we are not responsible for your trading losses, and our liability is limited.
- Most of your data stays on your computer; some features send data to other services you choose.
- When these terms change, you will be asked to read and accept the new version before trading features work again.
)terms";

std::string terms_digest(std::string_view text) { return crypto::hex_encode(crypto::sha256(text)); }

}  // namespace vostrel::terms
